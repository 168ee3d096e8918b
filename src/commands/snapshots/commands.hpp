/*
 * Declares the verbs of the snapshot, checkpoint and linked-clone groups, and one ActionCommand
 * alias per verb. Each alias binds a group's lookup function and one verb at compile time, so a
 * command class carries no state of its own choosing. checkpointAction looks its verb up by its
 * position in the enum, so a checkpoint verb added or moved here needs its table entry at the same
 * position.
 */
#pragma once
// The commands of `snapshot`, `checkpoint` and `linkedclone`, one declaration
// table per group (snapshot.cpp, checkpoint.cpp, linked_clone.cpp).

#include "commands/action_spec.hpp"

enum class SnapshotVerb {
  List,
  Info,
  Create,
  Restore,
  Delete,
  DiscardMemory,
  CreateVM,
  CreateTemplate,
  Update,
  Favorite,
  TagColor,
  GroupSet,
  GroupRename,
};
// The snapshot aliases below pass this function and their verb to ActionCommand.
const ActionSpec &snapshotAction(SnapshotVerb verb);

// The order here is the order of the table in checkpointAction: Create is 1 and DiscardMemory is
// 5.
enum class CheckpointVerb { List, Create, Restore, Delete, Flatten, DiscardMemory, Update, Info };
const ActionSpec &checkpointAction(CheckpointVerb verb);

// Create comes first here, while in the other two groups List does.
enum class LinkedCloneVerb { Create, List, Info, Detach };
const ActionSpec &linkedCloneAction(LinkedCloneVerb verb);

using SnapshotList = ActionCommand<snapshotAction, SnapshotVerb::List>;
using SnapshotInfo = ActionCommand<snapshotAction, SnapshotVerb::Info>;
using SnapshotCreate = ActionCommand<snapshotAction, SnapshotVerb::Create>;
using SnapshotRestore = ActionCommand<snapshotAction, SnapshotVerb::Restore>;
using SnapshotDelete = ActionCommand<snapshotAction, SnapshotVerb::Delete>;
using SnapshotDiscardMemory = ActionCommand<snapshotAction, SnapshotVerb::DiscardMemory>;
using SnapshotCreateVM = ActionCommand<snapshotAction, SnapshotVerb::CreateVM>;
using SnapshotCreateTemplate = ActionCommand<snapshotAction, SnapshotVerb::CreateTemplate>;
using SnapshotUpdate = ActionCommand<snapshotAction, SnapshotVerb::Update>;
using SnapshotFavorite = ActionCommand<snapshotAction, SnapshotVerb::Favorite>;
using SnapshotTagColor = ActionCommand<snapshotAction, SnapshotVerb::TagColor>;
using SnapshotGroupSet = ActionCommand<snapshotAction, SnapshotVerb::GroupSet>;
using SnapshotGroupRename = ActionCommand<snapshotAction, SnapshotVerb::GroupRename>;

using CheckpointList = ActionCommand<checkpointAction, CheckpointVerb::List>;
using CheckpointCreate = ActionCommand<checkpointAction, CheckpointVerb::Create>;
using CheckpointRestore = ActionCommand<checkpointAction, CheckpointVerb::Restore>;
using CheckpointDelete = ActionCommand<checkpointAction, CheckpointVerb::Delete>;
using CheckpointFlatten = ActionCommand<checkpointAction, CheckpointVerb::Flatten>;
using CheckpointDiscardMemory = ActionCommand<checkpointAction, CheckpointVerb::DiscardMemory>;
using CheckpointUpdate = ActionCommand<checkpointAction, CheckpointVerb::Update>;
using CheckpointInfo = ActionCommand<checkpointAction, CheckpointVerb::Info>;

using LinkedCloneCreate = ActionCommand<linkedCloneAction, LinkedCloneVerb::Create>;
using LinkedCloneList = ActionCommand<linkedCloneAction, LinkedCloneVerb::List>;
using LinkedCloneInfo = ActionCommand<linkedCloneAction, LinkedCloneVerb::Info>;
using LinkedCloneDetach = ActionCommand<linkedCloneAction, LinkedCloneVerb::Detach>;
