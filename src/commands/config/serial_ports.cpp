// `config serial` and `template config serial`: serial ports in Console or File mode.

#include "client/output/list_tables.hpp"
#include "commands/config/device_commands.hpp"

namespace {

// `.value` only sets the value name shown in help; the text is passed on as typed.
Setting modeOption() {
  return textOption("mode", "mode", "Mode: Console or File").value("Console|File");
}
// The themes are named in the help text only, and "theme" is the value name shown.
Setting themeOption() {
  return textOption("theme", "theme",
                    "Terminal theme: Dark, Light, Dracula, Nord, Solarized Dark, Monokai")
      .value("theme");
}
// The help text is a parameter because add and update describe the file differently.
Setting fileOption(std::string help) {
  return textOption("file", "file", std::move(help)).value("path");
}

} // namespace

// Built once on first call. Each twin pairs a VM command type with its template counterpart, for
// list, add, remove and update.
const DeviceGroup &serialDevices() {
  static const DeviceGroup group{"serial",
                                 "Manage VM serial ports.",
                                 "Manage template serial ports.",
                                 {},
                                 {},
                                 {twin<ConfigSerialList, TemplateConfigSerialList>(),
                                  twin<ConfigSerialAdd, TemplateConfigSerialAdd>(),
                                  twin<ConfigSerialRemove, TemplateConfigSerialRemove>(),
                                  twin<ConfigSerialUpdate, TemplateConfigSerialUpdate>()}};
  return group;
}

const SettingsSection &serialList() {
  // Takes no options; tableList prints the reply's "serialPorts" entry with printSerialTable.
  static const SettingsSection section = deviceCommand(
      "serial", "list", "/vm/serial/list", "List serial ports.",
      "List serial ports for a template.", {}, tableList("serialPorts", printSerialTable));
  return section;
}

// required() is called with no target, so --mode is required for both VM and template.
const SettingsSection &serialAdd() {
  static const SettingsSection section = [] {
    SettingsSection s = deviceCommand("serial", "add", "/vm/serial/add", "Add a serial port.",
                                      "Add a serial port to a template.",
                                      {modeOption().required(), themeOption(),
                                       fileOption("Output file path (required when mode=File)")});
    s.examples = {"config serial add ubuntu --mode Console --theme Dracula",
                  "config serial add ubuntu --mode File --file serial.log"};
    return s;
  }();
  return section;
}

const SettingsSection &serialRemove() {
  static const SettingsSection section =
      deviceCommand("serial", "remove", "/vm/serial/remove", "Remove a serial port.",
                    "Remove a serial port from a template.",
                    {deviceOption("serial", "Serial port UUID or name to remove")});
  return section;
}

// Only the serial port is required: update sends just the options actually given, because
// changes() skips every empty slot.
const SettingsSection &serialUpdate() {
  static const SettingsSection section =
      deviceCommand("serial", "update", "/vm/serial/update", "Update a serial port.",
                    "Update a serial port on a template.",
                    {deviceOption("serial", "Serial port UUID or name to update"), modeOption(),
                     themeOption(), fileOption("Output file path")});
  return section;
}
