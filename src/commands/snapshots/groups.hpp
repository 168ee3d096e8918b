#pragma once
#include "cli/command.hpp"

// `snapshot`, `checkpoint` and `linkedclone`.
struct Snapshot : cli::Command {
  static const cli::CommandConfig &configuration();
};
// `snapshot group`: set and rename.
struct SnapshotGroup : cli::Command {
  static const cli::CommandConfig &configuration();
};
struct CheckpointGroup : cli::Command {
  static const cli::CommandConfig &configuration();
};
struct LinkedCloneGroup : cli::Command {
  static const cli::CommandConfig &configuration();
};
