/*
 * Builds the VM library rows (favorite, tagcolor, group set and group rename) from the shared
 * `libraryActions`, then adds examples row by row and a common URL-failure message. `vmGroup`
 * nests the set and rename commands under `group`.
 */
#include "commands/vm/library.hpp"

#include "commands/vm/request.hpp"

const ActionSpec &vmLibraryAction(LibraryVerb verb) {
  // The rename has no scoping field, so renaming a group affects every VM. `libraryRow` picks a
  // row by its verb, which lets each row's examples be attached without relying on its position.
  static const std::vector<ActionSpec> table = [] {
    std::vector<ActionSpec> t =
        libraryActions({"VM",
                        "/vm/",
                        {argument("name", "name", "VM name")},
                        {},
                        "Rename a VM group (renames it for every VM using it)."});
    libraryRow(t, LibraryVerb::Favorite).examples({"favorite ubuntu --on", "favorite win11 --off"});
    libraryRow(t, LibraryVerb::TagColor)
        .examples({"tagcolor ubuntu --color green", "tagcolor win11 --color lavender",
                   "tagcolor ubuntu --clear"});
    libraryRow(t, LibraryVerb::GroupSet)
        .examples(
            {"group set ubuntu Work", "group set win11 \"Client Projects\"", "group set ubuntu"});
    libraryRow(t, LibraryVerb::GroupRename).examples({"group rename Work \"Client Projects\""});
    // The same failure text is given to every row, including any row that has no examples.
    for (ActionSpec &spec : t)
      spec.urlFailureSays(std::string(kURLFailure));
    return t;
  }();
  return table.at(static_cast<size_t>(verb));
}

const cli::CommandConfig &vmGroup() {
  static const cli::CommandConfig c =
      cli::groupConfig("group", "Assign a VM to a group, or rename a group.",
                       {cli::spec<VMGroupSet>(), cli::spec<VMGroupRename>()});
  return c;
}
