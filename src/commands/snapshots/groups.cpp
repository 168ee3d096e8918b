#include "commands/snapshots/groups.hpp"

const cli::CommandConfig &Snapshot::configuration() {
  static const cli::CommandConfig c = cli::groupConfig("snapshot", "Manage VM snapshots.");
  return c;
}

const cli::CommandConfig &CheckpointGroup::configuration() {
  static const cli::CommandConfig c =
      cli::groupConfig("checkpoint", "Manage VM checkpoints (macOS 27+).");
  return c;
}

const cli::CommandConfig &LinkedCloneGroup::configuration() {
  static const cli::CommandConfig c =
      cli::groupConfig("linkedclone", "Manage Linked Clones (macOS 27+).");
  return c;
}
