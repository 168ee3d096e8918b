/*
 * Configures the `usb` group and its `attach` and `detach` subcommands, and holds the option
 * declaration and the request that both subcommands share. Each action sends the VM name and the
 * index as decimal text to its own path through sendVMAction.
 */
#include "commands/vm/usb.hpp"

#include "cli/options.hpp"
#include "commands/vm/request.hpp"

const cli::CommandConfig &USB::configuration() {
  // Built in a lambda so the examples can be set on the group config; the static builds it once,
  // on the first call.
  static const cli::CommandConfig c = [] {
    cli::CommandConfig c =
        cli::groupConfig("usb", "Manage USB device passthrough (macOS 27+).",
                         {cli::spec<USBList>(), cli::spec<USBAttach>(), cli::spec<USBDetach>()});
    c.examples = {"usb list win11", "usb attach win11 --index 2", "usb detach win11 --index 2"};
    return c;
  }();
  return c;
}

const cli::CommandConfig &USBAttach::configuration() {
  static const cli::CommandConfig c = cli::commandConfig(
      "attach", "Attach a host USB device to a running VM.", {"usb attach win11 --index 2"});
  return c;
}

const cli::CommandConfig &USBDetach::configuration() {
  static const cli::CommandConfig c =
      cli::commandConfig("detach", "Detach a USB passthrough device from a running VM.",
                         {"usb detach win11 --index 2"});
  return c;
}

void USBAction::declareIndex(cli::Options &o, const char *indexHelp) {
  remote.declare(o);
  o.argument(name, "name", "VM name");
  // Marked required, so a run without --index does not send the field's default of 0 as a device.
  o.option(index, "index", indexHelp, "index").required();
}

void USBAction::sendUSBAction(std::string_view path) const {
  // The index goes out as decimal text, e.g. 2 becomes "2".
  sendVMAction(remote, path, {{"name", name}, {"index", std::to_string(index)}});
}
