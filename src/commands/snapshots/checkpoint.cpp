// The commands of `checkpoint`: list with the flatten progress, create,
// restore, delete, flatten, discard the memory, update and show checkpoints.

#include <string>
#include <vector>

#include "client/change_helpers.hpp"
#include "client/net/performers.hpp"
#include "client/output/list_tables.hpp"
#include "client/output/printers.hpp"
#include "client/output/text_info.hpp"
#include "client/text/json.hpp"
#include "client/text/text.hpp"
#include "commands/snapshots/commands.hpp"

namespace {

// The progress of a flatten running in the background: "flattenProgress" (a
// fraction) times 100, truncated toward zero. Nothing when it is not a number,
// and nothing for a product that is not a finite 64-bit whole number, which
// no conversion could show.
void printFlattenProgress(const nlohmann::json &reply) {
  // A "flattenProgress" of 0.375 gives 37.5 and then 37, printed as "37% done"; 1.0 gives "100%
  // done".
  auto progress = json::extractNumber(json::member(reply, "flattenProgress"));
  // The short-circuit keeps truncateToInt64 from running when no number was found.
  auto percent = progress ? text::truncateToInt64(*progress * 100) : std::nullopt;
  if (percent)
    printLine("Flattening checkpoints: " + std::to_string(*percent) + "% done");
}

// Passes printFlattenProgress alongside the table printer, so the listing can also report a
// flatten that is still running.
void showCheckpointList(const std::string &url, const std::string &token, std::string_view format) {
  showListResponse(url, token, format, "checkpoints", printCheckpointTable, printFlattenProgress);
}

// These shared builders give every verb the same positional name, query key and help text for the
// VM and the checkpoint.
ActionField vmName() { return argument("name", "name", "VM name"); }
ActionField checkpointName() { return argument("checkpoint", "checkpoint", "Checkpoint name"); }

} // namespace

// Built once on the first call. Restore, delete and discardmemory send a fixed empty "notes" item.
// Create, restore, delete and discardmemory carry exitOnURLFailure. Flatten takes its checkpoint
// only when one is given, and exactlyOne requires either that name or --all.
const ActionSpec &checkpointAction(CheckpointVerb verb) {
  // In the order of CheckpointVerb.
  static const std::vector<ActionSpec> table = {
      action("list", "List checkpoints for a VM.", "/vm/checkpoint/list", {vmName()})
          .shownBy(showCheckpointList)
          .examples({"checkpoint list ubuntu"}),
      action("create", "Create a checkpoint.", "/vm/checkpoint/create",
             {vmName(), checkpointName(),
              option("notes", "notes", "Optional notes for the checkpoint"),
              flag("live", "live",
                   "Create a checkpoint of a running, paused or suspended VM without changing its "
                   "power state; it keeps the VM's memory")})
          .exitOnURLFailure()
          .examples({"checkpoint create ubuntu \"Before update\"",
                     "checkpoint create ubuntu work --live"}),
      action("restore", "Restore a checkpoint.", "/vm/checkpoint/restore",
             {vmName(), checkpointName(), fixedItem("notes", ""),
              flag("restart", "restart",
                   "Stop a running or paused VM and restore; it resumes from memory a live "
                   "checkpoint kept, else cold starts")})
          .exitOnURLFailure()
          .examples({"checkpoint restore ubuntu \"Before update\""}),
      action("delete", "Delete the most recent checkpoint.", "/vm/checkpoint/delete",
             {vmName(), checkpointName(), fixedItem("notes", ""),
              flag("restart", "restart",
                   "Stop a running or paused VM and delete the top checkpoint; it resumes from "
                   "memory a live checkpoint kept, else cold starts")})
          .exitOnURLFailure(),
      action("flatten",
             "Remove a checkpoint and every newer one, keeping the VM's current state (the VM "
             "must be stopped).",
             "/vm/checkpoint/flatten",
             {vmName(),
              argument("checkpoint", "checkpoint", "The oldest checkpoint to remove")
                  .optional()
                  .ifGiven(),
              flag("all", "", "Flatten every checkpoint that can be")})
          .exactlyOne("checkpoint", "all", "Give either a checkpoint name or --all.")
          .discussion("The disk layers of the removed checkpoints are merged, so the VM keeps its "
                      "current disks and settings but can no longer go back to the moments those "
                      "checkpoints were taken. On the newest checkpoint this deletes it and keeps "
                      "the changes made since. --all flattens every checkpoint that can be "
                      "(linked clones keep the ones they depend on). It runs in the background; "
                      "'zemk checkpoint list' shows the progress."),
      action("discardmemory",
             "Discard the memory a live checkpoint kept; going back to it then starts the VM "
             "fresh.",
             "/vm/checkpoint/discardmemory", {vmName(), checkpointName(), fixedItem("notes", "")})
          .exitOnURLFailure(),
      action("update", "Update checkpoint name or notes.", "/vm/checkpoint/update",
             {vmName(), checkpointName(),
              option("new-name", "newname", "New checkpoint name").ifNotEmpty(),
              option("notes", "notes", "New notes").ifGiven()}),
      action("info", "Show details of a specific checkpoint.", "/vm/checkpoint/info",
             {vmName(), checkpointName()})
          .shownBy(showCheckpointInfo),
  };
  // The enum value is the index: List is 0 and Info is 7, for eight entries, so Flatten (4) is the
  // fifth. at() throws std::out_of_range for a value that has no entry.
  return table.at(static_cast<size_t>(verb));
}
