#pragma once
// `template`: templates of VMs, made from a VM, cloned, renamed, deleted, turned into VMs and
// organised. Every request resolves the connection and checks the token's templates
// permission before its one GET.

#include "cli/command.hpp"
#include "commands/library_actions.hpp"

struct Template : cli::Command {
  static const cli::CommandConfig &configuration();
};

enum class TemplateVerb {
  List,
  Create,
  Clone,
  Delete,
  Update,
  Info,
  CreateVM,
  Favorite,
  TagColor,
  GroupSet,
  GroupRename,
};
const ActionSpec &templateAction(TemplateVerb verb);
const cli::CommandConfig &templateGroup();

using TemplateList = ActionCommand<templateAction, TemplateVerb::List>;
using TemplateCreate = ActionCommand<templateAction, TemplateVerb::Create>;
using TemplateClone = ActionCommand<templateAction, TemplateVerb::Clone>;
using TemplateDelete = ActionCommand<templateAction, TemplateVerb::Delete>;
using TemplateUpdate = ActionCommand<templateAction, TemplateVerb::Update>;
using TemplateInfo = ActionCommand<templateAction, TemplateVerb::Info>;
using TemplateCreateVM = ActionCommand<templateAction, TemplateVerb::CreateVM>;
using TemplateFavorite = ActionCommand<templateAction, TemplateVerb::Favorite>;
using TemplateTagColor = ActionCommand<templateAction, TemplateVerb::TagColor>;
using TemplateGroup = ActionGroup<templateGroup>;
using TemplateGroupSet = ActionCommand<templateAction, TemplateVerb::GroupSet>;
using TemplateGroupRename = ActionCommand<templateAction, TemplateVerb::GroupRename>;
