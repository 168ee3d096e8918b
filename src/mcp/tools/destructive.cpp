// destructive_action: every operation that deletes data or rolls a VM back.

#include "mcp/api.hpp"
#include "mcp/tools/tools.hpp"

namespace mcp {

namespace {

using T = MCPParamType;
using params::text;

// A boolean parameter that is not required and has no api key.
MCPParam boolean(std::string name, std::string description) {
  return {.name = std::move(name), .type = T::boolean, .description = std::move(description)};
}

// Each action built through this helper is in the destructive tier; the caller supplies only the
// name, summary, cli forms, parameters and run.
MCPAction action(std::string name, std::string summary, std::vector<std::string> cli,
                 std::vector<MCPParam> ps, MCPRun run) {
  return {.name = std::move(name),
          .tier = MCPTier::destructive,
          .summary = std::move(summary),
          .cli = std::move(cli),
          .params = std::move(ps),
          .run = std::move(run)};
}

// name, the snapshot or checkpoint, an empty notes, then restart and safety only when true.
MCPRun runVMItemAction(std::string kind, std::string path) {
  // kind names both the required argument and its query key. Snapshot actions send name=<vm>,
  // snapshot=<name> and notes, and checkpoint actions send checkpoint=<name> in the same place;
  // notes is empty when not given.
  return [kind = std::move(kind), path = std::move(path)](const MCPCall &call) {
    url::Query items = buildVMItemQueryItems(call.args, kind);
    // A flag is added only when it reads as true, so restart=false and a missing restart send the
    // same request.
    for (const char *flag : {"restart", "safety"})
      if (call.args.readBool(flag) == true)
        items.push_back({flag, "true"});
    // performToolItems turns whatever status and body come back into the result, so server errors
    // surface there.
    return performToolItems(call, "GET", path, items);
  };
}

// Takes the same image argument as image_delete but goes to a different path, with deleteFile=1
// added to the request.
MCPToolResult removeImageWithFile(const MCPCall &call) {
  return performToolRequest(call, "/vm/images/remove", "GET", {}, {{"deleteFile", "1"}});
}

} // namespace

const MCPTool &makeDestructiveActionTool() {
  // Built once on the first call; every later call returns the same tool.
  static const MCPTool tool = [] {
    // vmA keeps the api key name and is used by vm_delete and checkpoint_flatten, whose runs are
    // plainGET. vmB drops it because buildVMItemQueryItems adds name=<vm> itself.
    const MCPParam vmA = params::vm();
    MCPParam vmB = params::vm(); // sent by the run itself
    vmB.api.reset();
    const std::vector<MCPParam> target = params::vmOrTemplate(); // vm (D), template (T2)
    // Shared rows, each required and sent under its own name as api key.
    const MCPParam snapshot =
        text("snapshot", "Snapshot name (see snapshot_query list).", true, "snapshot");
    const MCPParam checkpoint =
        text("checkpoint", "Checkpoint name (see checkpoint_query list).", true, "checkpoint");
    // Together with the target, disk picks the disk that remove, resize and convert act on.
    const MCPParam disk = text("disk", "Disk id or name (see vm_config_get disks).", true, "disk");
    // The checkpoint parameter is optional here, so the validate hook below is what enforces a
    // target.
    MCPAction flatten = action(
        "checkpoint_flatten",
        "Merge away a checkpoint and every newer one (or all with all=true), keeping the VM's "
        "current state; the VM must be stopped. Runs in the background; see checkpoint_query "
        "list.",
        {"checkpoint flatten"},
        {vmA, text("checkpoint", "The oldest checkpoint to remove.", false, "checkpoint"),
         boolean("all", "Flatten every checkpoint that can be.")},
        plainGET("/vm/checkpoint/flatten"));
    // Exactly one of the two must be given. all=true together with a checkpoint fails, and so does
    // giving neither. all=false counts as not given, so all=false with no checkpoint also fails.
    flatten.validate = [](const MCPArgs &args) {
      if ((args.readBool("all") == true) == args.has("checkpoint"))
        throw MCPToolError("Give either 'checkpoint' or all=true.");
    };
    // The disk actions take vm or template through target and getWithTargetRun; the rest name
    // their VM, template, image, file or network directly.
    return MCPTool{
        .name = "destructive_action",
        .title = "Delete or roll back",
        .description = "Operations that delete data or roll a VM back to an earlier state. They "
                       "cannot be undone: confirm the exact target with the user before calling.",
        .actions = {
            action("vm_delete", "Delete a VM and all its files.", {"delete"}, {vmA},
                   plainGET("/vm/delete")),
            action("snapshot_restore", "Replace the VM's current state with a snapshot.",
                   {"snapshot restore"},
                   {vmB, snapshot,
                    boolean("restart",
                            "If the VM is running or paused: stop it, restore and start it again."),
                    boolean("safety", "Take a safety snapshot of the current state first (live if "
                                      "the VM runs).")},
                   runVMItemAction("snapshot", "/vm/snapshot/restore")),
            action("snapshot_delete", "Delete a snapshot.", {"snapshot delete"}, {vmB, snapshot},
                   runVMItemAction("snapshot", "/vm/snapshot/delete")),
            action("snapshot_discard_memory",
                   "Discard the memory a live snapshot kept (restoring then cold-starts).",
                   {"snapshot discardmemory"}, {vmB, snapshot},
                   runVMItemAction("snapshot", "/vm/snapshot/discardmemory")),
            action("checkpoint_restore", "Go back to a checkpoint, discarding changes made since.",
                   {"checkpoint restore"},
                   {vmB, checkpoint,
                    boolean("restart", "Stop a running or paused VM first; it resumes from memory "
                                       "a live checkpoint kept, else cold starts.")},
                   runVMItemAction("checkpoint", "/vm/checkpoint/restore")),
            action("checkpoint_delete", "Delete the most recent checkpoint.", {"checkpoint delete"},
                   {vmB, checkpoint, boolean("restart", "Stop a running or paused VM first.")},
                   runVMItemAction("checkpoint", "/vm/checkpoint/delete")),
            flatten,
            action("checkpoint_discard_memory", "Discard the memory a live checkpoint kept.",
                   {"checkpoint discardmemory"}, {vmB, checkpoint},
                   runVMItemAction("checkpoint", "/vm/checkpoint/discardmemory")),
            action("template_delete", "Delete a template.", {"template delete"},
                   {text("template", "Template name (see template_query list).", true, "template")},
                   plainGET("/vm/template/delete")),
            action("image_delete", "Delete a downloaded ISO or IPSW file.", {"images delete"},
                   {text("image", "Image alias or name (see image_query browse).", true, "q")},
                   plainGET("/vm/images/delete")),
            action("image_remove_with_file",
                   "Remove a custom catalog entry and delete its downloaded file.",
                   {"images remove"},
                   {text("image", "Alias or name of the custom entry.", true, "q")},
                   removeImageWithFile),
            action("untracked_image_delete",
                   "Delete one untracked image file by exact filename (see image_query "
                   "untracked).",
                   {"images untracked delete"}, {text("file", "Exact filename.", true, "file")},
                   plainGET("/vm/images/untracked/delete")),
            action("untracked_images_delete_all", "Delete every untracked image file.",
                   {"images untracked delete-all"}, {}, plainGET("/vm/images/untracked/deleteAll")),
            action("network_delete", "Delete a custom network.", {"network delete"},
                   {text("network", "Network name.", true, "name")}, plainGET("/network/delete")),
            action("disk_remove", "Remove a disk and delete its image file.",
                   {"config disk remove", "template config disk remove"}, joined(target, {disk}),
                   getWithTargetRun("/vm/disk/remove")),
            action("disk_resize", "Resize a disk (rewrites the image).",
                   {"config disk resize", "template config disk resize"},
                   joined(target, {disk,
                                   {.name = "size",
                                    .type = T::integer,
                                    .description = "New size in GB.",
                                    .required = true,
                                    .api = "size",
                                    .minimum = 1}}),
                   getWithTargetRun("/vm/disk/resize")),
            action("disk_convert",
                   "Convert a disk between Fixed and Dynamic (macOS 26+; VM stopped, no "
                   "checkpoints or linked clones; runs in the background).",
                   {"config disk convert", "template config disk convert"}, joined(target, {disk}),
                   getWithTargetRun("/vm/disk/convert")),
        }};
  }();
  return tool;
}

} // namespace mcp
