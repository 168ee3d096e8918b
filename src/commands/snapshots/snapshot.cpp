// The commands of `snapshot`: list, show, create, restore, delete and discard
// the memory of snapshots; derive VMs and templates; rename; and the library
// rows that mark and group them.

#include <vector>

#include "client/net/performers.hpp"
#include "client/output/text_info.hpp"
#include "commands/library_actions.hpp"
#include "commands/snapshots/commands.hpp"

namespace {

// The `createvm` and `createtemplate` actions pass "Source VM name" as the help text; the CLI name
// and the request parameter stay "name" either way.
ActionField vmName(std::string help = "VM name") {
  return argument("name", "name", std::move(help));
}
// Shared by every snapshot row and by the library rows, so each request names the snapshot with
// the "snapshot" parameter.
ActionField snapshotName() { return argument("snapshot", "snapshot", "Snapshot name"); }

// Fits the `shownBy` shape, so the list reply is printed through `showList` under the "snapshots"
// name.
void showSnapshotList(const std::string &url, const std::string &token, std::string_view format) {
  showList(url, token, "snapshots", format);
}

} // namespace

// The eight snapshot rows come first, followed by the library rows from `libraryActions`, and
// `SnapshotVerb` must follow that same order. The library rows identify one snapshot by VM and
// snapshot name. Their group rename is scoped by the VM name alone, unlike templates, which pass
// no scope. `restore`, `delete` and `discardmemory` always send an empty "notes". The mutating
// rows call `exitOnURLFailure`. In `update`, `new-name` is dropped when it is empty, while `notes`
// is sent whenever it is given, so an empty value can be sent.
const ActionSpec &snapshotAction(SnapshotVerb verb) {
  // In the order of SnapshotVerb.
  static const std::vector<ActionSpec> table = joined(
      {
          action("list", "List snapshots for a VM.", "/vm/snapshot/list", {vmName()})
              .shownBy(showSnapshotList)
              .examples({"snapshot list ubuntu"}),
          action("info", "Show detailed info for a snapshot.", "/vm/snapshot/info",
                 {vmName(), snapshotName()})
              .shownBy(showSnapshotInfo),
          action(
              "create", "Create a snapshot.", "/vm/snapshot/create",
              {vmName(), snapshotName(),
               option("notes", "notes", "Optional notes for the snapshot"),
               flag("live", "live",
                    "Snapshot a running or paused VM without stopping it; its memory is saved "
                    "too, and restoring leaves it suspended at that moment (a suspended VM needs "
                    "no flag)")})
              .exitOnURLFailure()
              .examples({"snapshot create ubuntu \"Before upgrade\" --notes \"Clean install\"",
                         "snapshot create ubuntu daily --live"}),
          action("restore", "Restore a snapshot.", "/vm/snapshot/restore",
                 {vmName(), snapshotName(), fixedItem("notes", ""),
                  flag("restart", "restart",
                       "If the VM is running or paused: stop it, restore the snapshot and start it "
                       "again (a live snapshot resumes where it was taken)"),
                  flag("safety", "safety",
                       "Take a safety snapshot of the current state first (live if the VM runs)")})
              .exitOnURLFailure()
              .examples({"snapshot restore ubuntu \"Before upgrade\""}),
          action("delete", "Delete a snapshot.", "/vm/snapshot/delete",
                 {vmName(), snapshotName(), fixedItem("notes", "")})
              .exitOnURLFailure(),
          action("discardmemory",
                 "Discard the memory a live snapshot kept; restoring it then starts the VM fresh.",
                 "/vm/snapshot/discardmemory", {vmName(), snapshotName(), fixedItem("notes", "")})
              .exitOnURLFailure(),
          action("createvm", "Create a new VM from a snapshot.", "/vm/snapshot/createvm",
                 {vmName("Source VM name"), snapshotName(),
                  argument("newname", "newname", "New VM name")})
              .examples({"snapshot createvm ubuntu \"Before upgrade\" ubuntu-old"}),
          action("createtemplate", "Create a template from a snapshot.",
                 "/vm/snapshot/createtemplate",
                 {vmName("Source VM name"), snapshotName(),
                  argument("template", "template", "Template name"),
                  option("notes", "notes", "Optional notes for the template")})
              .examples({"snapshot createtemplate ubuntu \"Before upgrade\" \"Ubuntu base\""}),
          action("update", "Update snapshot name or notes.", "/vm/snapshot/update",
                 {vmName(), snapshotName(),
                  option("new-name", "newname", "New snapshot name").ifNotEmpty(),
                  option("notes", "notes", "New notes").ifGiven()}),
      },
      libraryActions({"snapshot",
                      "/vm/snapshot/",
                      {vmName(), snapshotName()},
                      {vmName()},
                      "Rename a snapshot group for one VM (does not affect other VMs' "
                      "snapshots)."}));
  // The verb's value is the row index; a value beyond the joined table makes `at` throw.
  return table.at(static_cast<size_t>(verb));
}
