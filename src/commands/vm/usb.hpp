#pragma once
// `usb`: live USB passthrough for a running VM (the stored USB configuration
// is `config usb`).

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/command.hpp"
#include "client/net/connection.hpp"
#include "commands/vm/views.hpp"

struct USB : cli::Command {
  static const cli::CommandConfig &configuration();
};

using USBList = ViewCommand<View::USBList>;

// `attach` and `detach`: the VM and a device index from `usb list`, which the
// server resolves.
struct USBAction : cli::Command {
  RemoteOptions remote;
  std::string name;
  int64_t index = 0;

protected:
  void declareIndex(cli::Options &o, const char *indexHelp);
  void sendUSBAction(std::string_view path) const;
};

struct USBAttach : USBAction {
  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override { declareIndex(o, "Index of the device from 'usb list'"); }
  void run() override { sendUSBAction("/vm/usb/attach"); }
};

struct USBDetach : USBAction {
  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override {
    declareIndex(o, "Index of the attached device from 'usb list'");
  }
  void run() override { sendUSBAction("/vm/usb/detach"); }
};
