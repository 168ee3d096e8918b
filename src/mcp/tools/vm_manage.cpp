// vm_power, vm_live_devices and vm_manage: the tools that change VMs without
// destroying anything.

#include "client/secrets.hpp"
#include "mcp/api.hpp"
#include "mcp/results.hpp"
#include "mcp/tools/tools.hpp"

namespace mcp {

namespace {

using params::text;

// The word serves as action name, CLI word and path suffix. For example, "pause" becomes a GET of
// /vm/pause. The VM names are a required string array sent under "name" and marked vmName.
MCPAction makePowerAction(std::string word, std::string summary) {
  return {.name = word,
          .tier = MCPTier::operate,
          .summary = std::move(summary),
          .cli = {word},
          .params = {{.name = "vms",
                      .type = MCPParamType::stringArray,
                      .description = params::kVMNames,
                      .required = true,
                      .api = "name",
                      .vmName = true}},
          .run = plainGET("/vm/" + word)};
}

// A required integer with a lower bound. For example, memory is declared with minimum 256 and a
// USB index with minimum 0.
MCPParam whole(std::string name, std::string description, std::string api, double minimum) {
  return {.name = std::move(name),
          .type = MCPParamType::integer,
          .description = std::move(description),
          .required = true,
          .api = std::move(api),
          .minimum = minimum};
}

// An optional boolean that defaults to the flagTrue encoding. A nullopt api gives it no query key
// of its own.
MCPParam flag(std::string name, std::string description, std::optional<std::string> api,
              MCPBoolEncoding encoding = MCPBoolEncoding::flagTrue) {
  return {.name = std::move(name),
          .type = MCPParamType::boolean,
          .description = std::move(description),
          .api = std::move(api),
          .boolEncoding = encoding};
}

// With a VM allowlist in force the action is refused outright, because renaming a group would also
// change VMs outside the list.
MCPToolResult renameVMGroup(const MCPCall &call) {
  if (call.policy.vmAllowlist)
    throw MCPToolError("group_rename changes every VM in the group and is disabled with "
                       "--allow-vm. Use group_set for each allowed VM.");
  return performToolRequest(call, "/vm/group/rename");
}

MCPToolResult createLinkedClone(const MCPCall &call) {
  // Comparing with true makes an absent or false keep_mac_address send generateMacAddress=true.
  // Only an explicit true sends false.
  const bool keep = call.args.readBool("keep_mac_address") == true;
  // The generateMacAddress item is passed in the last argument, since keep_mac_address has no
  // query key of its own.
  return performToolRequest(call, "/vm/linkedclone/create", "GET", {},
                            {{"generateMacAddress", keep ? "false" : "true"}});
}

// The password never travels: the server's challenge is answered with a keyed hash of it.
MCPToolResult unlockVM(const MCPCall &call) {
  const std::string vm = call.args.requireString("vm");
  // The password is held in a mutable string so that wipeSecret can clear it on every path below.
  std::string password = call.args.requireString("password");
  // The first round trip fetches a nonce for this VM; the password is not part of it.
  const http::Reply challenge = sendToolGET(call, "/vm/unlock/challenge", {{"name", vm}});
  const std::string body = challenge.body.value_or("");
  const std::optional<Value> parsed = json::parseJSONLine(body);
  // A nonce is accepted only as a string member of a JSON object.
  const Value *nonce = parsed && parsed->is_object() ? json::member(*parsed, "nonce") : nullptr;
  // Without a usable nonce, the password is cleared and the challenge reply becomes the result,
  // whatever its status.
  if (nonce == nullptr || !nonce->is_string()) {
    wipeSecret(password);
    return makeResultFromResponse(challenge.status, body);
  }
  const std::string nonceText = nonce->get<std::string>();
  std::optional<std::string> hmac = computeUnlockResponse(password, nonceText);
  // Cleared right after hashing and before the outcome is checked, so a failed computation also
  // leaves no password behind.
  wipeSecret(password);
  if (!hmac)
    throw MCPToolError("Failed to compute the unlock response.");
  // The second request carries only the VM name, the same nonce and the computed hmac.
  return performToolItems(call, "GET", "/vm/unlock",
                          {{"name", vm}, {"nonce", nonceText}, {"hmac", *hmac}});
}

} // namespace

// All seven actions share makePowerAction's shape; only the word and summary differ.
const MCPTool &vmPowerTool() {
  static const MCPTool tool{
      .name = "vm_power",
      .title = "Change VM power state",
      .description = "Start, shut down, stop, pause, resume, suspend or restart one or more VMs.",
      .actions = {
          makePowerAction("start", "Start VMs (a suspended VM resumes where it was)."),
          makePowerAction("shutdown",
                          "Ask the guest OS to shut down cleanly (preferred over stop)."),
          makePowerAction("stop", "Power off immediately, like pulling the plug; unsaved guest "
                                  "data is lost. Prefer shutdown."),
          makePowerAction("pause", "Pause running VMs in memory."),
          makePowerAction("resume", "Resume paused VMs."),
          makePowerAction("suspend", "Save VM memory to disk and stop; start resumes it."),
          makePowerAction("restart", "Restart VMs."),
      }};
  return tool;
}

const MCPTool &vmLiveDevicesTool() {
  static const MCPTool tool = [] {
    const MCPParam vm = params::vm();
    const MCPTier op = MCPTier::operate;
    // Limited to the two values output and input; it chooses which side of sound the device
    // replaces.
    MCPParam direction = text("direction", "output or input.", true, "direction");
    direction.enumValues = std::vector<std::string>{"output", "input"};
    // usb_attach and usb_detach accept an index from 0, while balloon_set requires a target of at
    // least 1 MB.
    return MCPTool{
        .name = "vm_live_devices",
        .title = "Change devices of a running VM",
        .description = "Change devices of a running VM for this session only (not saved in its "
                       "configuration): camera, sound devices, USB passthrough, memory balloon and "
                       "the Guest Tools drive.",
        .actions = {
            plainAction(
                "camera_select", op, "Switch the Mac camera a running VM uses until it stops.",
                {"camera select"},
                {vm, text("camera", "Camera name or id (see host_devices cameras), or 'preferred'.",
                          true, "camera")},
                "/vm/camera/select"),
            plainAction(
                "sound_select", op,
                "Switch the Mac output or microphone a running VM uses until it stops.",
                {"sound select"},
                {vm, direction,
                 text("device", "Device name or id (see host_devices audio_devices), or 'default'.",
                      true, "device")},
                "/vm/sound/select"),
            plainAction("usb_attach", op, "Attach a Mac USB device to a running VM (macOS 27+).",
                        {"usb attach"},
                        {vm, whole("index", "Device index from vm_query usb.", "index", 0)},
                        "/vm/usb/attach"),
            plainAction(
                "usb_detach", op, "Detach a USB device from a running VM.", {"usb detach"},
                {vm, whole("index", "Attached device index from vm_query usb.", "index", 0)},
                "/vm/usb/detach"),
            plainAction("balloon_set", op,
                        "Set the memory balloon target (MB) of a running Linux or Windows VM.",
                        {"balloon set"},
                        {vm, whole("target", "Target guest memory in MB.", "target", 1)},
                        "/vm/balloon/set"),
            plainAction("guest_tools_attach", op,
                        "Insert the Guest Tools drive into a running VM (Windows: run install.cmd; "
                        "macOS: Install Halvora Guest Tools; Linux: sudo sh ./install.sh).",
                        {"guest-tools"}, {vm}, "/vm/guesttools/attach"),
            plainAction("guest_tools_detach", op, "Eject the Guest Tools drive.", {"guest-tools"},
                        {vm}, "/vm/guesttools/detach"),
        }};
  }();
  return tool;
}

const MCPTool &vmManageTool() {
  static const MCPTool tool = [] {
    const MCPTier ch = MCPTier::change;
    const MCPParam vm = params::vm();
    MCPParam os = text("os", "Guest operating system.", true, "os");
    os.enumValues = std::vector<std::string>{"linux", "macos", "windows"};
    MCPParam cloneName = text("new_name", "Name of the new VM.", true, "newname");
    cloneName.vmName = true;
    MCPParam newName = text("new_name", "New VM name.", true, "newname");
    newName.vmName = true;
    MCPParam linkedClone = text("clone", "Name of the new linked clone.", true, "clone");
    linkedClone.vmName = true;
    MCPAction create = plainAction(
        "create", ch,
        "Create a VM from a boot image and start its installation (see image_query browse for "
        "image names). Returns once creation starts; poll vm_query status.",
        {"create"},
        {params::vm("Name of the new VM."), os, whole("cpu", "CPU cores.", "cpu", 1),
         whole("memory", "Memory in MB (at least 256).", "memory", 256),
         whole("disk", "Disk size in GB.", "disk", 1),
         text("image", "Boot image alias, name or filename (e.g. ubuntu, sequoia).", true, "image"),
         flag("dfu_restore", "macOS: use DFU restore (only if the standard installation fails).",
              "dfuRestore"),
         flag("headless", "Run without a display window.", "headless"),
         flag("unattended", "Windows: install Windows and Guest Tools without questions.",
              "unattended")},
        "/vm/quick-create");
    // Rejects an image given as empty text. An absent image does not compare equal to "", so this
    // check does not catch it.
    create.validate = [](const MCPArgs &args) {
      if (args.readString("image") == "")
        throw MCPToolError("'image' must not be empty.");
    };
    MCPAction tagColor = plainAction("tag_color", ch, "Set or clear a VM's tag color.",
                                     {"tagcolor"}, {vm, params::color()}, "/vm/tagcolor/set");
    // The plain GET is replaced so that the colour name is resolved into the "color" item.
    tagColor.run = tagColorRun("/vm/tagcolor/set");
    MCPAction groupRename =
        plainAction("group_rename", ch, "Rename a VM group for every VM in it.", {"group rename"},
                    {params::oldGroup(), params::newGroup()}, "/vm/group/rename");
    // Uses renameVMGroup so the allowlist check runs before the request.
    groupRename.run = renameVMGroup;
    // The password is marked secret. unlockVM replaces the plain GET, so the password itself never
    // becomes a query item.
    MCPAction unlock = plainAction(
        "unlock", ch, "Unlock a password-protected VM so its configuration can change.", {"unlock"},
        {vm,
         {.name = "password",
          .type = MCPParamType::string,
          .description = "The VM's password.",
          .required = true,
          .secret = true}},
        "/vm/unlock");
    unlock.run = unlockVM;
    // keep_mac_address uses trueFalse and has no query key; createLinkedClone turns it into the
    // inverted generateMacAddress item.
    MCPAction linkedCreate = plainAction(
        "linked_clone_create", ch,
        "Create a linked clone that shares the parent's disk layers (macOS 27+).",
        {"linkedclone create"},
        {params::vm("Parent VM name."), linkedClone,
         flag("keep_mac_address", "Keep the parent's MAC address instead of generating a new one.",
              std::nullopt, MCPBoolEncoding::trueFalse),
         text("from_checkpoint",
              "Fork from this existing checkpoint instead of creating a new one.", false,
              "forkCheckpointName"),
         flag("live",
              "Fork a running, paused or suspended parent without changing its power state.",
              "live")},
        "/vm/linkedclone/create");
    linkedCreate.run = createLinkedClone;
    return MCPTool{
        .name = "vm_manage",
        .title = "Create and manage VMs",
        .description =
            "Create, clone and rename VMs, create linked clones, organise VMs (favorite, tag "
            "color, group), lock or unlock password-protected VMs, and clear logs. Deleting is in "
            "destructive_action.",
        .actions = {
            create,
            plainAction("clone", ch, "Full copy of a VM under a new name.", {"clone"},
                        {params::vm("Source VM name."), cloneName}, "/vm/clone"),
            plainAction("rename", ch, "Rename a VM.", {"rename"},
                        {params::vm("Current VM name."), newName}, "/vm/rename"),
            plainAction("favorite", ch, "Mark or unmark a VM as favorite.", {"favorite"},
                        {vm, params::favorite()}, "/vm/favorite/set"),
            tagColor,
            plainAction("group_set", ch, "Put a VM in a group (empty group removes it).",
                        {"group set"}, {vm, params::group()}, "/vm/group/set"),
            groupRename,
            plainAction("lock", ch, "Lock a password-protected VM.", {"lock"}, {vm}, "/vm/lock"),
            unlock,
            plainAction("logs_clear", ch, "Clear a VM's logs.", {"logs clear"}, {vm},
                        "/vm/logs/clear"),
            linkedCreate,
            plainAction("linked_clone_detach", ch,
                        "Make a stopped linked clone a standalone VM (runs in the background; see "
                        "vm_query linked_clone_info). Its checkpoints are removed.",
                        {"linkedclone detach"}, {params::vm("Linked clone name.")},
                        "/vm/linkedclone/detach"),
            plainAction("linked_clone_detach_cancel", ch, "Cancel a detach that is still copying.",
                        {"linkedclone detach"}, {params::vm("Linked clone name.")},
                        "/vm/linkedclone/detach/cancel"),
        }};
  }();
  return tool;
}

// Copies the six static tools into a new vector in catalog order.
std::vector<MCPTool> makeVMTools() {
  return {vmListTool(),  vmQueryTool(),       vmScreenshotTool(),
          vmPowerTool(), vmLiveDevicesTool(), vmManageTool()};
}

} // namespace mcp
