#pragma once
// `favorite`, `tagcolor` and `group` of VMs: the library rows for VMs, their
// requests below "/vm/".

#include "commands/library_actions.hpp"

const ActionSpec &vmLibraryAction(LibraryVerb verb);
const cli::CommandConfig &vmGroup();

using Favorite = ActionCommand<vmLibraryAction, LibraryVerb::Favorite>;
using TagColor = ActionCommand<vmLibraryAction, LibraryVerb::TagColor>;
using VMGroup = ActionGroup<vmGroup>;
using VMGroupSet = ActionCommand<vmLibraryAction, LibraryVerb::GroupSet>;
using VMGroupRename = ActionCommand<vmLibraryAction, LibraryVerb::GroupRename>;
