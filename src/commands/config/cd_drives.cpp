// `config cd` and `template config cd`: CD/DVD drives, with or without an image.

#include "client/output/list_tables.hpp"
#include "commands/config/device_commands.hpp"

namespace {

// The template help text drops the remark about leaving the drive empty.
Setting imageOption(std::string help, std::string templateHelp) {
  return textOption("image", "image", std::move(help))
      .value("image")
      .forTemplate(std::move(templateHelp));
}
// The value name lists the two interfaces the help text mentions.
Setting interfaceOption(std::string help) {
  return textOption("interface", "interface", std::move(help)).value("USB|VirtIo");
}

} // namespace

// The four twins run in list, add, remove, update order, each a VM command beside its template
// one.
const DeviceGroup &cdDevices() {
  static const DeviceGroup group{"cd",
                                 "Manage VM CD/DVD drives.",
                                 "Manage template CD/DVD drives.",
                                 {},
                                 {},
                                 {twin<ConfigCdList, TemplateConfigCdList>(),
                                  twin<ConfigCdAdd, TemplateConfigCdAdd>(),
                                  twin<ConfigCdRemove, TemplateConfigCdRemove>(),
                                  twin<ConfigCdUpdate, TemplateConfigCdUpdate>()}};
  return group;
}

// List takes no settings; `tableList` receives "cds" and the CD table printer.
const SettingsSection &cdList() {
  static const SettingsSection section =
      deviceCommand("cd", "list", "/vm/cd/list", "List CD/DVD drives.",
                    "List CD/DVD drives for a template.", {}, tableList("cds", printCDTable));
  return section;
}

// Add may leave the image out, which per its help text gives an empty drive.
const SettingsSection &cdAdd() {
  static const SettingsSection section = [] {
    SettingsSection s = deviceCommand(
        "cd", "add", "/vm/cd/add", "Add a CD/DVD drive.", "Add a CD/DVD drive to a template.",
        {imageOption("Image alias or filename (leave empty for an empty drive)",
                     "Image alias or filename"),
         interfaceOption("Interface: USB or VirtIo (default: USB)")});
    s.examples = {"config cd add ubuntu --image ubuntu"};
    s.templateExamples = {"template config cd add \"Ubuntu base\" --image ubuntu"};
    return s;
  }();
  return section;
}

// Remove takes nothing but the drive that it names.
const SettingsSection &cdRemove() {
  static const SettingsSection section =
      deviceCommand("cd", "remove", "/vm/cd/remove", "Remove a CD/DVD drive.",
                    "Remove a CD/DVD drive from a template.",
                    {deviceOption("cd", "CD/DVD UUID or name to remove")});
  return section;
}

// Update names the drive first; its help text says an empty image string ejects the disc.
const SettingsSection &cdUpdate() {
  static const SettingsSection section = [] {
    SettingsSection s = deviceCommand(
        "cd", "update", "/vm/cd/update", "Update a CD/DVD drive (change image or interface).",
        "Update a CD/DVD drive on a template.",
        {deviceOption("cd", "CD/DVD UUID or name to update"),
         imageOption("New image alias or filename (empty string ejects the disc)",
                     "New image alias or filename (empty string ejects)"),
         interfaceOption("Interface: USB or VirtIo")});
    // The example passes `--image ""`, which per the help text ejects the disc.
    s.examples = {"config cd update ubuntu --cd \"CD/DVD 1\" --image \"\""};
    s.templateExamples = {
        "template config cd update \"Ubuntu base\" --cd \"CD/DVD 1\" --image \"\""};
    return s;
  }();
  return section;
}
