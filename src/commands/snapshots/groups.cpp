/*
 * Builds the group configurations for `snapshot`, its `group` subgroup, `checkpoint` and
 * `linkedclone`. Each configuration is a function-local static that is built on the first call and
 * then returned by reference, so every caller shares one object. Each group lists its subcommands
 * as `cli::spec` entries. Groups that also carry examples are built in an immediately invoked
 * lambda, because the examples are set on the value that `groupConfig` returns. `SnapshotGroup` is
 * nested as the last subcommand of `snapshot`.
 */
#include "commands/snapshots/groups.hpp"

#include "commands/snapshots/commands.hpp"

const cli::CommandConfig &Snapshot::configuration() {
  // The lambda runs once, during the static's initialization, so the examples are set only once.
  static const cli::CommandConfig c = [] {
    cli::CommandConfig g = cli::groupConfig(
        "snapshot", "Manage VM snapshots.",
        {cli::spec<SnapshotList>(), cli::spec<SnapshotInfo>(), cli::spec<SnapshotCreate>(),
         cli::spec<SnapshotRestore>(), cli::spec<SnapshotDelete>(),
         cli::spec<SnapshotDiscardMemory>(), cli::spec<SnapshotCreateVM>(),
         cli::spec<SnapshotCreateTemplate>(), cli::spec<SnapshotUpdate>(),
         cli::spec<SnapshotFavorite>(), cli::spec<SnapshotTagColor>(), cli::spec<SnapshotGroup>()});
    g.examples = {"snapshot list ubuntu", "snapshot create ubuntu \"Before upgrade\""};
    return g;
  }();
  return c;
}

const cli::CommandConfig &SnapshotGroup::configuration() {
  // There are no examples here, so the value from `groupConfig` is stored directly without a
  // lambda.
  static const cli::CommandConfig c = cli::groupConfig(
      "group", "Assign a snapshot to a group, or rename a group (scoped to one VM's snapshots).",
      {cli::spec<SnapshotGroupSet>(), cli::spec<SnapshotGroupRename>()});
  return c;
}

const cli::CommandConfig &CheckpointGroup::configuration() {
  static const cli::CommandConfig c = [] {
    // The group name is the word typed after the program name; the `spec` order is the order of
    // the subcommands in the list.
    cli::CommandConfig g =
        cli::groupConfig("checkpoint", "Manage VM checkpoints (macOS 27+).",
                         {cli::spec<CheckpointList>(), cli::spec<CheckpointCreate>(),
                          cli::spec<CheckpointRestore>(), cli::spec<CheckpointDelete>(),
                          cli::spec<CheckpointFlatten>(), cli::spec<CheckpointDiscardMemory>(),
                          cli::spec<CheckpointUpdate>(), cli::spec<CheckpointInfo>()});
    g.examples = {"checkpoint list ubuntu", "checkpoint create ubuntu \"Before update\""};
    return g;
  }();
  return c;
}

const cli::CommandConfig &LinkedCloneGroup::configuration() {
  static const cli::CommandConfig c = [] {
    cli::CommandConfig g =
        cli::groupConfig("linkedclone", "Manage Linked Clones (macOS 27+).",
                         {cli::spec<LinkedCloneCreate>(), cli::spec<LinkedCloneList>(),
                          cli::spec<LinkedCloneInfo>(), cli::spec<LinkedCloneDetach>()});
    g.examples = {"linkedclone create ubuntu ubuntu-test"};
    return g;
  }();
  return c;
}
