// vm_config_device: the devices in the configuration of a VM or template, and
// its webhook URLs.

#include "client/text/text.hpp"
#include "mcp/api.hpp"
#include "mcp/tools/tools.hpp"

namespace mcp {

namespace {

using T = MCPParamType;
using Names = std::vector<std::string>;

// Turns an endpoint path into an action's run function; the flag, label and path are captured by
// value, so the closure stays valid after device() returns.
MCPRun runDeviceAction(bool vmOnly, std::string label, std::string path) {
  return [=](const MCPCall &call) {
    // Only vm-only actions resolve the target here. For a template target they throw before any
    // request, naming the action by its label, e.g. "'disk_compact' applies to VMs only, not
    // templates."
    if (vmOnly && resolveVMOrTemplate(call.args).isTemplate)
      throw MCPToolError("'" + label + "' applies to VMs only, not templates.");
    // Every other case hands the call and the captured path to getWithTarget, and its result
    // becomes the tool result.
    return getWithTarget(call, path);
  };
}

// Builds one change-tier action. Its parameters are the VM-or-template target followed by the
// action's own rows, and its run uses the given endpoint path. With vmOnly set, only the "config
// ..." CLI form is listed and templates are rejected at run time; otherwise the "template config
// ..." form is listed too.
MCPAction device(std::string name, std::string summary, std::string cli, std::string path,
                 std::initializer_list<ParamRow> ps, bool vmOnly = false) {
  // The target parameters come first, so every device action takes 'vm' or 'template' ahead of its
  // own fields.
  std::vector<MCPParam> all = params::vmOrTemplate();
  // Each ParamRow becomes an MCPParam as it is appended.
  all.insert(all.end(), ps.begin(), ps.end());
  // Example: cli "disk add" gives {"config disk add", "template config disk add"}. disk_compact,
  // with vmOnly, keeps only "config disk compact".
  std::vector<std::string> cliWords = {"config " + cli};
  if (!vmOnly)
    cliWords.push_back("template config " + cli);
  // name is copied, not moved. The initializers run in order, and name is used again below as the
  // label; a move here would pass runDeviceAction a moved-from string.
  return {.name = name,
          .tier = MCPTier::change,
          .summary = std::move(summary),
          .cli = std::move(cliWords),
          .params = std::move(all),
          .run = runDeviceAction(vmOnly, name, std::move(path))};
}

// Allowed values for the interface, cache and sync parameters. kSyncModes is shared by the disk
// and network block device actions.
const Names kDiskInterfaces = {"VirtIo", "NVME", "SATA"};
const Names kCacheModes = {"Auto", "Cached", "Uncached"};
const Names kSyncModes = {"Full", "FSync", "None"};

// Builds the four disk actions. disk_add is built on its own first because it also gets a validate
// hook.
std::vector<MCPAction> diskActions() {
  // Here size is required with minimum 1. read_only is the only row that sets
  // MCPBoolEncoding::flagTrue; disk_update's read_only row leaves the encoding at its default.
  MCPAction add =
      device("disk_add", "Add a new disk.", "disk add", "/vm/disk/add",
             {{"size", T::integer, true, "size", "Size in GB.", {}, 1},
              {"interface", T::string, false, "interface",
               "VirtIo, NVME or SATA (SATA: Windows only). Default NVME on Windows, else VirtIo.",
               kDiskInterfaces},
              {"type", T::string, false, "type",
               "Disk type (default Dynamic); for network_add/update: the network source."},
              {"cache", T::string, false, "cacheMode", "Cache mode (not Windows).", kCacheModes},
              {"sync", T::string, false, "syncMode", "Sync mode (not Windows).", kSyncModes},
              {"read_only",
               T::boolean,
               false,
               "readOnly",
               "Read-only.",
               {},
               {},
               {},
               false,
               MCPBoolEncoding::flagTrue},
              {"shrink_on_trim", T::boolean, false, "reclaimSpace",
               "Windows, Dynamic disks: shrink the image on trim."}});
  // type carries no enum list, so this hook checks it instead. The comparison ignores case, and an
  // absent type passes. Example: "FIXED" lowers to "fixed" and is accepted, while "Sparse" throws.
  add.validate = [](const MCPArgs &args) {
    if (auto type = args.readString("type")) {
      const std::string t = text::toLower(*type);
      if (t != "dynamic" && t != "fixed")
        throw MCPToolError("Disk 'type' must be Dynamic or Fixed.");
    }
  };
  // The actions appear in the tool in this order. Of them, only disk_compact is vm-only.
  return {
      add,
      device(
          "disk_update", "Change disk settings (size: destructive_action disk_resize).",
          "disk update", "/vm/disk/update",
          {{"disk", T::string, true, "disk", "Disk id or name (see vm_config_get disks)."},
           {"interface", T::string, false, "interface", "VirtIo, NVME or SATA.", kDiskInterfaces},
           {"cache", T::string, false, "cacheMode", "Cache mode.", kCacheModes},
           {"sync", T::string, false, "syncMode", "Sync mode.", kSyncModes},
           {"read_only", T::boolean, false, "readOnly", "Read-only."},
           {"shrink_on_trim", T::boolean, false, "reclaimSpace", "Shrink the image on trim."}}),
      device("disk_compact",
             "Windows VMs, dynamic disks: free unused space and shrink the file (VM fully shut "
             "down; runs in the background).",
             "disk compact", "/vm/disk/compact",
             {{"disk", T::string, true, "disk", "Disk id or name."}}, true),
      device("disk_relocate_recovery", "Relocate the macOS recovery partition (fixed disks).",
             "disk relocate-recovery", "/vm/disk/relocate-recovery",
             {{"disk", T::string, true, "disk", "Disk id or name."}}),
  };
}

// Builds the network adapter and port forwarding actions. None of them is vm-only, so each lists
// the template CLI form too.
std::vector<MCPAction> networkActions() {
  // One row shared by network_add and network_update, so both carry the same bounds, -1 to 254,
  // from its minimum and maximum fields.
  const ParamRow ipSuffix{
      "ip_suffix", T::integer, false, "ipSuffix", "Static IP suffix 2-254, or -1 for DHCP.",
      {},          -1,         254};
  // net and rule are required wherever an existing adapter or rule is addressed. Both port forward
  // ports are bounded 1 to 65535, and protocol is limited to TCP or UDP.
  return {
      device("network_add", "Add a network adapter.", "network add", "/vm/network/add",
             {{"type", T::string, true, "type", "Network source (see network_query sources)."},
              {"mac", T::string, false, "mac", "MAC address (generated if omitted)."},
              ipSuffix}),
      device("network_update", "Change a network adapter.", "network update", "/vm/network/update",
             {{"net", T::string, true, "net", "Adapter id or name (see vm_config_get networks)."},
              {"type", T::string, false, "type", "Network source."},
              {"mac", T::string, false, "mac", "MAC address."},
              ipSuffix}),
      device("network_remove", "Remove a network adapter.", "network remove", "/vm/network/remove",
             {{"net", T::string, true, "net", "Adapter id or name."}}),
      device("port_forward_add", "Add a port forwarding rule to an adapter.", "network pf-add",
             "/vm/network/pf/add",
             {{"net", T::string, true, "net", "Adapter id or name."},
              {"host_port", T::integer, true, "hostPort", "Host port.", {}, 1, 65535},
              {"guest_port", T::integer, true, "guestPort", "Guest port.", {}, 1, 65535},
              {"protocol", T::string, false, "protocol", "TCP (default) or UDP.", {"TCP", "UDP"}},
              {"rule_name", T::string, false, "ruleName", "Rule name."}}),
      device("port_forward_remove", "Remove a port forwarding rule.", "network pf-remove",
             "/vm/network/pf/remove",
             {{"net", T::string, true, "net", "Adapter id or name."},
              {"rule", T::string, true, "rule",
               "Rule id or name (see vm_config_get port_forwards)."}}),
  };
}

// Builds the CD/DVD, serial, network block device and USB actions. The value lists below are local
// to this function and used only by these actions.
std::vector<MCPAction> driveActions() {
  const Names cdInterfaces = {"USB", "VirtIo"};
  const Names serialModes = {"Console", "File"};
  const Names nbdInterfaces = {"VirtIo", "NVME"};
  // These values are lowercase, unlike the other value lists, and a caller must send them exactly
  // as listed.
  const Names connectAs = {"usb", "sata"};
  // None of these is vm-only. Set minimums: the nbd timeout is at least 1 and the usb_add index at
  // least 0. usb_update requires connect_as, while usb_add leaves it optional.
  return {
      device(
          "cd_add", "Add a CD/DVD drive.", "cd add", "/vm/cd/add",
          {{"image", T::string, false, "image",
            "Image alias or filename; omit for an empty drive."},
           {"interface", T::string, false, "interface", "USB (default) or VirtIo.", cdInterfaces}}),
      device("cd_update", "Change a CD/DVD drive's disc or interface.", "cd update",
             "/vm/cd/update",
             {{"cd", T::string, true, "cd", "Drive id or name (see vm_config_get cds)."},
              {"image", T::string, false, "image",
               "Image alias or filename; empty string ejects the disc."},
              {"interface", T::string, false, "interface", "USB or VirtIo.", cdInterfaces}}),
      device("cd_remove", "Remove a CD/DVD drive (the image file stays).", "cd remove",
             "/vm/cd/remove", {{"cd", T::string, true, "cd", "Drive id or name."}}),
      device("serial_add", "Add a serial port.", "serial add", "/vm/serial/add",
             {{"mode", T::string, true, "mode", "Console or File.", serialModes},
              {"theme", T::string, false, "theme",
               "Terminal theme: Dark, Light, Dracula, Nord, Solarized Dark, Monokai."},
              {"file", T::string, false, "file", "Output file path (mode File)."}}),
      device("serial_update", "Change a serial port.", "serial update", "/vm/serial/update",
             {{"serial", T::string, true, "serial",
               "Serial port id or name (see vm_config_get serials)."},
              {"mode", T::string, false, "mode", "Console or File.", serialModes},
              {"theme", T::string, false, "theme", "Terminal theme."},
              {"file", T::string, false, "file", "Output file path."}}),
      device("serial_remove", "Remove a serial port.", "serial remove", "/vm/serial/remove",
             {{"serial", T::string, true, "serial", "Serial port id or name."}}),
      device(
          "nbd_add", "Add a network block device.", "nbd add", "/vm/nbd/add",
          {{"url", T::string, true, "url", "NBD server URL."},
           {"interface", T::string, false, "interface", "VirtIo (default) or NVME.", nbdInterfaces},
           {"read_only", T::boolean, false, "readOnly", "Read-only."},
           {"sync", T::string, false, "syncMode", "Sync mode (not Windows).", kSyncModes},
           {"timeout",
            T::integer,
            false,
            "timeout",
            "Connection timeout in seconds (default 5).",
            {},
            1}}),
      device("nbd_update", "Change a network block device.", "nbd update", "/vm/nbd/update",
             {{"nbd", T::string, true, "nbd", "Device id or name (see vm_config_get nbds)."},
              {"url", T::string, false, "url", "NBD server URL."},
              {"interface", T::string, false, "interface", "VirtIo or NVME.", nbdInterfaces},
              {"read_only", T::boolean, false, "readOnly", "Read-only."},
              {"sync", T::string, false, "syncMode", "Sync mode.", kSyncModes},
              {"timeout", T::integer, false, "timeout", "Connection timeout in seconds.", {}, 1}}),
      device("nbd_remove", "Remove a network block device.", "nbd remove", "/vm/nbd/remove",
             {{"nbd", T::string, true, "nbd", "Device id or name."}}),
      device("usb_add", "Connect a Mac USB device whenever the VM starts (macOS 27+).", "usb add",
             "/vm/usb/config/add",
             {{"index",
               T::integer,
               true,
               "index",
               "Index of the Mac's device from vm_config_get usb.",
               {},
               0},
              {"connect_as", T::string, false, "connectAs",
               "usb (default), or sata: a USB disk as a SATA disk (Windows).", connectAs}}),
      device("usb_update", "Connect a Windows VM's USB disk as a USB device or as a SATA disk.",
             "usb update", "/vm/usb/config/update",
             {{"device", T::string, true, "device",
               "The VM's USB device: index from vm_config_get usb, or its id."},
              {"connect_as", T::string, true, "connectAs", "usb or sata.", connectAs}}),
      device("usb_remove", "Stop connecting a USB device when the VM starts.", "usb remove",
             "/vm/usb/config/remove",
             {{"device", T::string, true, "device", "The VM's USB device: index or id."}}),
  };
}

// Builds the three webhook actions without device(). Their run is webhookEditRun for the edit
// kind, not an endpoint path.
std::vector<MCPAction> webhookActions() {
  // Every webhook action is change-tier, lists both the VM and template CLI forms, and takes the
  // target parameters followed by more.
  const auto webhook = [](std::string name, std::string summary, std::vector<MCPParam> more,
                          WebhookEdit edit) {
    return MCPAction{.name = name,
                     .tier = MCPTier::change,
                     .summary = std::move(summary),
                     .cli = {"config webhook", "template config webhook"},
                     .params = joined(params::vmOrTemplate(), more),
                     .run = webhookEditRun(edit)};
  };
  // The required url, shared by webhook_add and webhook_remove. The unnamed fields keep their
  // defaults.
  const MCPParam url{
      .name = "url", .type = T::string, .description = "Webhook URL.", .required = true};
  // webhook_clear passes an empty list, so the target is its only parameter.
  return {webhook("webhook_add", "Add a webhook notification URL.", {url}, WebhookEdit::add),
          webhook("webhook_remove", "Remove a webhook URL.", {url}, WebhookEdit::remove),
          webhook("webhook_clear", "Remove all webhook URLs.", {}, WebhookEdit::clear)};
}

} // namespace

// Returns the same tool on every call. The function-local static is initialized only once, even
// when first calls run concurrently.
const MCPTool &makeConfigDeviceTool() {
  static const MCPTool tool = [] {
    std::vector<MCPAction> actions;
    // Each group's actions are appended in turn, so the action order is disk, network, drive, then
    // webhook.
    for (auto group : {diskActions(), networkActions(), driveActions(), webhookActions()})
      actions.insert(actions.end(), group.begin(), group.end());
    return MCPTool{.name = "vm_config_device",
                   .title = "Change VM devices",
                   .description =
                       "Add, change or remove devices in the configuration of a VM or template "
                       "(give 'vm' or 'template'): disks, network adapters and port forwards, "
                       "CD/DVD drives, serial ports, network block devices, USB devices connected "
                       "at start, and webhook URLs. Removing, resizing or converting disks is in "
                       "destructive_action.",
                   .actions = std::move(actions)};
  }();
  return tool;
}

} // namespace mcp
