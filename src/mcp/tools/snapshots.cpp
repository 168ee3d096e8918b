// snapshot_query, snapshot_manage, checkpoint_query, checkpoint_manage,
// template_query and template_manage.

#include "mcp/api.hpp"
#include "mcp/tools/tools.hpp"

namespace mcp {

namespace {

using T = MCPParamType;
using params::text;

// Takes the action by value and replaces only its run. Name, params and declared path from
// plainAction stay as they were.
MCPAction withRun(MCPAction a, MCPRun run) {
  a.run = std::move(run);
  return a;
}

// createSnapshot and createCheckpoint: name, the item, notes, then live only when true.
MCPRun createItem(std::string key, std::string path) {
  // The key and path are moved into the lambda, so each run owns its own copies.
  // buildVMItemQueryItems supplies name, the item under `key`, and notes, and throws MCPToolError
  // on bad arguments.
  return [key = std::move(key), path = std::move(path)](const MCPCall &call) {
    url::Query items = buildVMItemQueryItems(call.args, key);
    // Comparing with true means an absent live and live=false both add nothing. For example,
    // live=false sends only name, snapshot and notes.
    if (call.args.readBool("live") == true)
      items.push_back({"live", "true"});
    // Creation is sent as a GET with exactly these items, like the other actions in this file.
    return performToolItems(call, "GET", path, items);
  };
}

// Used by the create actions. The empty apiDefault is the only difference from newNotes.
MCPParam optionalNotes() {
  MCPParam p = text("notes", "Optional notes.", false, "notes");
  p.apiDefault = "";
  return p;
}

// Used by the update actions, where notes has no apiDefault.
MCPParam newNotes() { return text("notes", "New notes.", false, "notes"); }

// An optional boolean sent under "live" with the flagTrue encoding. Only the description differs
// between snapshots and checkpoints.
MCPParam live(std::string description) {
  return {.name = "live",
          .type = T::boolean,
          .description = std::move(description),
          .api = "live",
          .boolEncoding = MCPBoolEncoding::flagTrue};
}

// In every update action here both new_name and notes are optional, so this check rejects a call
// that gives neither. Either one alone passes, and presence is tested with has, not by value.
void requireNewNameOrNotes(const MCPArgs &args) {
  if (!args.has("new_name") && !args.has("notes"))
    throw MCPToolError("Give new_name and/or notes.");
}

// Same pattern as withRun: the action is copied and only its validate hook is set.
MCPAction withValidate(MCPAction a, MCPValidate v) {
  a.validate = std::move(v);
  return a;
}

// Short tier aliases: the query tools use read, the manage tools use change.
constexpr MCPTier R = MCPTier::read;
constexpr MCPTier C = MCPTier::change;

} // namespace

// A static tool built on the first call. Both actions are plain GETs whose parameters map directly
// to query items.
const MCPTool &snapshotQueryTool() {
  static const MCPTool tool{
      .name = "snapshot_query",
      .title = "Read snapshots",
      .description =
          "List a VM's snapshots (full copies of the VM) or show one snapshot's details.",
      .actions = {
          plainAction("list", R, "List a VM's snapshots.", {"snapshot list"}, {params::vm()},
                      "/vm/snapshot/list"),
          plainAction("info", R, "Details of one snapshot.", {"snapshot info"},
                      {params::vm(), text("snapshot", "Snapshot name (see snapshot_query list).",
                                          true, "snapshot")},
                      "/vm/snapshot/info"),
      }};
  return tool;
}

const MCPTool &snapshotManageTool() {
  // Built inside a lambda so the shared parameters are made once and reused across the actions
  // below.
  static const MCPTool tool = [] {
    const MCPParam vm = params::vm();
    // The same VM parameter as `vm`, with a description naming it as the source, for the create_vm
    // and create_template actions.
    const MCPParam source = params::vm("Source VM name.");
    const MCPParam snapshot =
        text("snapshot", "Snapshot name (see snapshot_query list).", true, "snapshot");
    // Required, sent as "newname", and marked vmName like the VM parameters, because it names a VM
    // rather than a snapshot.
    MCPParam newVM = text("new_name", "Name of the new VM.", true, "newname");
    newVM.vmName = true;
    // create replaces its run with createItem so that live is added only when true. tag_color
    // replaces its run with tagColorRun, which appends the resolved colour. The other actions keep
    // the plain GET of their path. group_rename here takes a vm, so it renames a group within one
    // VM's snapshots.
    return MCPTool{
        .name = "snapshot_manage",
        .title = "Create and organise snapshots",
        .description = "Create snapshots, rename them or change notes, organise them, and create a "
                       "VM or template from a snapshot. Restoring and deleting are in "
                       "destructive_action.",
        .actions = {
            withRun(plainAction(
                        "create", C,
                        "Create a snapshot. A running or paused VM needs live=true (its memory is "
                        "saved too).",
                        {"snapshot create"},
                        {vm, snapshot, optionalNotes(),
                         live("Snapshot a running or paused VM without stopping it.")},
                        "/vm/snapshot/create"),
                    createItem("snapshot", "/vm/snapshot/create")),
            withValidate(
                plainAction("update", C, "Rename a snapshot or change its notes.",
                            {"snapshot update"},
                            {vm, snapshot, text("new_name", "New snapshot name.", false, "newname"),
                             newNotes()},
                            "/vm/snapshot/update"),
                requireNewNameOrNotes),
            plainAction("favorite", C, "Mark or unmark a snapshot as favorite.",
                        {"snapshot favorite"}, {vm, snapshot, params::favorite()},
                        "/vm/snapshot/favorite/set"),
            withRun(plainAction("tag_color", C, "Set or clear a snapshot's tag color.",
                                {"snapshot tagcolor"}, {vm, snapshot, params::color()},
                                "/vm/snapshot/tagcolor/set"),
                    tagColorRun("/vm/snapshot/tagcolor/set")),
            plainAction("group_set", C, "Put a snapshot in a group (empty group removes it).",
                        {"snapshot group set"}, {vm, snapshot, params::group()},
                        "/vm/snapshot/group/set"),
            plainAction("group_rename", C, "Rename a snapshot group of one VM.",
                        {"snapshot group rename"}, {vm, params::oldGroup(), params::newGroup()},
                        "/vm/snapshot/group/rename"),
            plainAction("create_vm", C, "Create a new VM from a snapshot.", {"snapshot createvm"},
                        {source, snapshot, newVM}, "/vm/snapshot/createvm"),
            plainAction("create_template", C, "Create a template from a snapshot.",
                        {"snapshot createtemplate"},
                        {source, snapshot,
                         text("template", "Name of the new template.", true, "template"),
                         optionalNotes()},
                        "/vm/snapshot/createtemplate"),
        }};
  }();
  return tool;
}

// Mirrors snapshotQueryTool, with the checkpoint name sent as "checkpoint".
const MCPTool &checkpointQueryTool() {
  static const MCPTool tool{
      .name = "checkpoint_query",
      .title = "Read checkpoints",
      .description = "List a VM's checkpoints (stacked disk layers, macOS 27+) with flatten "
                     "progress, or show one checkpoint.",
      .actions = {
          plainAction("list", R, "List a VM's checkpoints.", {"checkpoint list"}, {params::vm()},
                      "/vm/checkpoint/list"),
          plainAction(
              "info", R, "Details of one checkpoint.", {"checkpoint info"},
              {params::vm(), text("checkpoint", "Checkpoint name (see checkpoint_query list).",
                                  true, "checkpoint")},
              "/vm/checkpoint/info"),
      }};
  return tool;
}

const MCPTool &checkpointManageTool() {
  // Only create and update are offered here. create goes through createItem with the "checkpoint"
  // key, so live is sent only when true, as for snapshots.
  static const MCPTool tool = [] {
    const MCPParam vm = params::vm();
    const MCPParam checkpoint =
        text("checkpoint", "Checkpoint name (see checkpoint_query list).", true, "checkpoint");
    return MCPTool{
        .name = "checkpoint_manage",
        .title = "Create checkpoints",
        .description = "Create checkpoints (macOS 27+) and rename them or change notes. "
                       "Restoring, deleting and flattening are in destructive_action.",
        .actions = {
            withRun(plainAction(
                        "create", C,
                        "Create a checkpoint. live=true keeps a running, paused or suspended VM's "
                        "power state and memory.",
                        {"checkpoint create"},
                        {vm, checkpoint, optionalNotes(),
                         live("Checkpoint without changing the VM's power state.")},
                        "/vm/checkpoint/create"),
                    createItem("checkpoint", "/vm/checkpoint/create")),
            withValidate(plainAction("update", C, "Rename a checkpoint or change its notes.",
                                     {"checkpoint update"},
                                     {vm, checkpoint,
                                      text("new_name", "New checkpoint name.", false, "newname"),
                                      newNotes()},
                                     "/vm/checkpoint/update"),
                         requireNewNameOrNotes),
        }};
  }();
  return tool;
}

// list declares no parameters, so its GET carries no query items.
const MCPTool &templateQueryTool() {
  static const MCPTool tool{
      .name = "template_query",
      .title = "Read templates",
      .description = "List VM templates or show one template's details.",
      .actions = {
          plainAction("list", R, "List templates.", {"template list"}, {}, "/vm/template/list"),
          plainAction(
              "info", R, "Details of one template.", {"template info"},
              {text("template", "Template name (see template_query list).", true, "template")},
              "/vm/template/info"),
      }};
  return tool;
}

const MCPTool &templateManageTool() {
  static const MCPTool tool = [] {
    // tmpl is shared by every action that names an existing template.
    const MCPParam tmpl =
        text("template", "Template name (see template_query list).", true, "template");
    // Here the new VM's name is sent as "name", while snapshot create_vm sends it as "newname";
    // each matches its own endpoint.
    MCPParam newVM = text("new_name", "Name of the new VM.", true, "name");
    newVM.vmName = true;
    // clone also sends its new name as "name", while update sends it as "newname". group_rename
    // takes no template, so it applies to every template in the named group.
    return MCPTool{
        .name = "template_manage",
        .title = "Create and organise templates",
        .description =
            "Create templates from VMs, clone and rename them, create VMs from templates, and "
            "organise templates. Template settings use vm_config_set / vm_config_device with "
            "'template'. Deleting is in destructive_action.",
        .actions = {
            plainAction("create", C, "Create a template from a VM.", {"template create"},
                        {params::vm("Source VM name."),
                         text("template", "Name of the new template.", true, "template"),
                         optionalNotes()},
                        "/vm/template/create"),
            plainAction("clone", C, "Copy a template under a new name.", {"template clone"},
                        {tmpl, text("new_name", "Name of the new template.", true, "name"),
                         optionalNotes()},
                        "/vm/template/clone"),
            withValidate(
                plainAction(
                    "update", C, "Rename a template or change its notes.", {"template update"},
                    {tmpl, text("new_name", "New template name.", false, "newname"), newNotes()},
                    "/vm/template/update"),
                requireNewNameOrNotes),
            plainAction("create_vm", C, "Create a new VM from a template.", {"template createvm"},
                        {tmpl, newVM}, "/vm/template/createvm"),
            plainAction("favorite", C, "Mark or unmark a template as favorite.",
                        {"template favorite"}, {tmpl, params::favorite()},
                        "/vm/template/favorite/set"),
            withRun(plainAction("tag_color", C, "Set or clear a template's tag color.",
                                {"template tagcolor"}, {tmpl, params::color()},
                                "/vm/template/tagcolor/set"),
                    tagColorRun("/vm/template/tagcolor/set")),
            plainAction("group_set", C, "Put a template in a group (empty group removes it).",
                        {"template group set"}, {tmpl, params::group()}, "/vm/template/group/set"),
            plainAction("group_rename", C, "Rename a template group for every template in it.",
                        {"template group rename"}, {params::oldGroup(), params::newGroup()},
                        "/vm/template/group/rename"),
        }};
  }();
  return tool;
}

} // namespace mcp
