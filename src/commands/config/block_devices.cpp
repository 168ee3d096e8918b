// `config nbd` and `template config nbd`: disks the VM reaches through an NBD server.

#include "client/output/list_tables.hpp"
#include "commands/config/device_commands.hpp"

namespace {

// The settings `add` and `update` share, after the URL.
std::vector<Setting> deviceSettings(std::string interfaceHelp, std::string syncHelp,
                                    std::string timeoutHelp) {
  // Interface and read-only share one help text for both targets; sync and timeout get template
  // help through `forTemplate`.
  return {textOption("interface", "interface", std::move(interfaceHelp)).value("VirtIo|NVME"),
          boolTextOption("read-only", "readOnly", "Read-only mount"),
          textOption("sync", "syncMode", std::move(syncHelp))
              .value("Full|FSync|None")
              .forTemplate("Sync mode: Full, FSync, or None (not Windows)"),
          integerOption("timeout", "timeout", std::move(timeoutHelp))
              .value("seconds")
              .forTemplate("Connection timeout in seconds")};
}

// Puts `first` ahead of `rest` and keeps the listed order; nesting two calls builds the device,
// URL, then shared-settings order that update uses.
std::vector<Setting> rows(Setting first, std::vector<Setting> rest) {
  rest.insert(rest.begin(), std::move(first));
  return rest;
}

} // namespace

// The group pairs each VM command with its template counterpart in list, add, remove, update
// order.
const DeviceGroup &nbdDevices() {
  static const DeviceGroup group{"nbd",
                                 "Manage VM network block devices.",
                                 "Manage template network block devices.",
                                 {},
                                 {},
                                 {twin<ConfigNbdList, TemplateConfigNbdList>(),
                                  twin<ConfigNbdAdd, TemplateConfigNbdAdd>(),
                                  twin<ConfigNbdRemove, TemplateConfigNbdRemove>(),
                                  twin<ConfigNbdUpdate, TemplateConfigNbdUpdate>()}};
  return group;
}

// List takes no settings; `tableList` receives "nbds" and the NBD table printer.
const SettingsSection &nbdList() {
  static const SettingsSection section = deviceCommand(
      "nbd", "list", "/vm/nbd/list", "List network block devices.",
      "List network block devices for a template.", {}, tableList("nbds", printNBDTable));
  return section;
}

// Only add marks `--url` as required, and its help texts state the defaults that update leaves
// out.
const SettingsSection &nbdAdd() {
  static const SettingsSection section = [] {
    SettingsSection s = deviceCommand(
        "nbd", "add", "/vm/nbd/add", "Add a network block device.",
        "Add a network block device to a template.",
        rows(textOption("url", "url", "NBD server URL (required)").value("url").required(),
             deviceSettings("Interface: VirtIo or NVME (default: VirtIo)",
                            "Sync mode: Full, FSync, or None (default: Full; not Windows)",
                            "Connection timeout in seconds (default: 5)")));
    s.examples = {"config nbd add ubuntu --url nbd://192.168.1.20:10809/data --read-only true"};
    return s;
  }();
  return section;
}

// Remove takes nothing but the device that it names.
const SettingsSection &nbdRemove() {
  static const SettingsSection section =
      deviceCommand("nbd", "remove", "/vm/nbd/remove", "Remove a network block device.",
                    "Remove a network block device from a template.",
                    {deviceOption("nbd", "NBD UUID or name to remove")});
  return section;
}

// Update names the device first; here the URL is optional, next to the same shared settings.
const SettingsSection &nbdUpdate() {
  static const SettingsSection section =
      deviceCommand("nbd", "update", "/vm/nbd/update", "Update a network block device.",
                    "Update a network block device on a template.",
                    rows(deviceOption("nbd", "NBD UUID or name to update"),
                         rows(textOption("url", "url", "New NBD server URL").value("url"),
                              deviceSettings("Interface: VirtIo or NVME",
                                             "Sync mode: Full, FSync, or None (not Windows)",
                                             "Connection timeout in seconds"))));
  return section;
}
