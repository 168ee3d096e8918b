// `config usb` and `template config usb`: the Mac's USB devices connected when the VM (or a VM
// made from the template) starts.

#include "client/output/usb_printers.hpp"
#include "commands/config/device_commands.hpp"

namespace {

// update and remove both use this row. It is required for both targets and sent as text under
// "device", and its help names the matching target's list command.
Setting usbDeviceOption() {
  return textOption("device", "device",
                    "The VM's USB device: its index from 'config usb list', or its ID")
      .value("index|ID")
      .forTemplate(
          "The template's USB device: its index from 'template config usb list', or its ID")
      .required();
}
// The help text comes from each caller: add leaves the option optional, while update marks it
// required.
Setting connectAsOption(std::string help) {
  return textOption("connect-as", "connectAs", std::move(help)).value("usb|sata");
}

} // namespace

// Built once. Each of list, add, update and remove pairs a VM command with its template twin
// through twin<>.
const DeviceGroup &usbDevices() {
  static const DeviceGroup group{
      "usb",
      "Manage USB devices connected when the VM starts (macOS 27+).",
      "Manage USB devices connected when VMs created from the template start (macOS 27+).",
      {},
      {},
      {twin<ConfigUsbList, TemplateConfigUsbList>(), twin<ConfigUsbAdd, TemplateConfigUsbAdd>(),
       twin<ConfigUsbUpdate, TemplateConfigUsbUpdate>(),
       twin<ConfigUsbRemove, TemplateConfigUsbRemove>()}};
  return group;
}

const SettingsSection &usbList() {
  static const SettingsSection section = [] {
    // Passing showUSBConfig as the ListShow makes this a list request printed in --format, not an
    // action request. The empty braces add no rows of its own.
    SettingsSection s = deviceCommand("usb", "list", "/vm/usb/config/list",
                                      "List the VM's USB devices and the Mac's USB devices.",
                                      "List the template's USB devices and the Mac's USB devices.",
                                      {}, showUSBConfig);
    s.examples = {"config usb list win11"};
    s.templateExamples = {"template config usb list \"Windows base\""};
    return s;
  }();
  return section;
}

const SettingsSection &usbAdd() {
  static const SettingsSection section = [] {
    // index is read as a whole number and sent in decimal, and the parser requires it. connect-as
    // stays optional here.
    SettingsSection s = deviceCommand(
        "usb", "add", "/vm/usb/config/add", "Connect a Mac USB device whenever the VM starts.",
        "Connect a Mac USB device when VMs created from the template start.",
        {integerOption("index", "index", "Index of the Mac's device from 'config usb list'")
             .value("index")
             .forTemplate("Index of the Mac's device from 'template config usb list'")
             .required(),
         connectAsOption("usb (default) or sata: a USB disk as a SATA disk (Windows VMs)")
             .forTemplate("usb (default) or sata: a USB disk as a SATA disk (Windows templates)")});
    s.examples = {"config usb add win11 --index 2"};
    s.templateExamples = {"template config usb add \"Windows base\" --index 2"};
    return s;
  }();
  return section;
}

const SettingsSection &usbUpdate() {
  // No lambda is needed here because no examples are set. Both rows are required, so update is
  // refused without --device or --connect-as.
  static const SettingsSection section =
      deviceCommand("usb", "update", "/vm/usb/config/update",
                    "Connect a Windows VM's USB disk as a USB device or as a SATA disk.",
                    "Connect a Windows template's USB disk as a USB device or as a SATA disk.",
                    {usbDeviceOption(), connectAsOption("usb or sata").required()});
  return section;
}

const SettingsSection &usbRemove() {
  // remove carries only the device row.
  static const SettingsSection section = deviceCommand(
      "usb", "remove", "/vm/usb/config/remove", "Stop connecting a USB device when the VM starts.",
      "Stop connecting a USB device for the template.", {usbDeviceOption()});
  return section;
}
