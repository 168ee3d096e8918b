// The commands of `linkedclone`: create, list, show and detach linked clones.

#include <string>
#include <vector>

#include "client/change_helpers.hpp"
#include "client/net/performers.hpp"
#include "client/output/list_tables.hpp"
#include "commands/snapshots/commands.hpp"

namespace {

// Fits the `(url, token, format)` shape that `shownBy` expects, so the list reply is printed with
// `printLinkedCloneTable` under the "clones" name instead of the default output.
void showLinkedCloneList(const std::string &url, const std::string &token,
                         std::string_view format) {
  showListResponse(url, token, format, "clones", printLinkedCloneTable);
}

} // namespace

// The table is built once and indexed by the verb's enum value, so the rows must stay in enum
// order. In `create`, the flag means keep the MAC while the parameter asks whether to generate
// one, so the two values given to `sends` are inverted. `from-checkpoint` is sent only when it
// appears on the command line. In `detach`, `--cancel` has no parameter name; it switches the
// request to the cancel path instead.
const ActionSpec &linkedCloneAction(LinkedCloneVerb verb) {
  // In the order of LinkedCloneVerb.
  static const std::vector<ActionSpec> table = {
      action("create", "Create a linked clone of a VM.", "/vm/linkedclone/create",
             {argument("name", "name", "Parent VM name"),
              argument("clone", "clone", "New clone name"),
              flag("keep-mac-address", "generateMacAddress",
                   "Keep the parent's MAC address instead of generating a new one")
                  .sends("false", "true"),
              option("from-checkpoint", "forkCheckpointName",
                     "Fork from an existing checkpoint on the parent instead of auto-creating a "
                     "new one")
                  .value("checkpoint")
                  .ifGiven(),
              flag("live", "live",
                   "Create a fresh disk-only fork while the parent is running, paused or "
                   "suspended without changing its power state")})
          .examples({"linkedclone create ubuntu ubuntu-test",
                     "linkedclone create ubuntu ubuntu-test --from-checkpoint \"Before update\""}),
      action("list", "List a VM's direct linked clones.", "/vm/linkedclone/list",
             {argument("name", "name", "VM name")})
          .shownBy(showLinkedCloneList)
          .examples({"linkedclone list ubuntu"}),
      action("info", "Show a linked clone's origin (parent, fork date).", "/vm/linkedclone/info",
             {argument("name", "name", "VM name")}),
      action("detach", "Make a linked clone a standalone VM (it must be stopped).",
             "/vm/linkedclone/detach",
             {argument("name", "name", "Linked clone name"),
              flag("cancel", "", "Cancel a detach that is copying")
                  .redirects("/vm/linkedclone/detach/cancel")})
          .discussion("The clone gets its own copy of the disk data it reads from its parent and "
                      "no longer depends on it. Its current disks and settings stay; its "
                      "checkpoints are removed. It runs in the background; 'zemk linkedclone "
                      "info' shows the progress, and --cancel stops it, leaving the clone as it "
                      "was."),
  };
  // For example, the `List` verb, whose value is 1, selects the "list" row; a value outside the
  // table makes `at` throw `std::out_of_range`.
  return table.at(static_cast<size_t>(verb));
}
