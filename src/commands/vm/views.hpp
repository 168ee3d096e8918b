#pragma once
// Commands that show one view: `info`, `stats`, `balloon info`, `sound info`,
// `camera info`, `usb list` (of a VM) and `cameras`, `audiodevices` (of the
// Mac). Each sends one GET of its path, with the item "name" = the VM as typed
// where it takes one, and prints the answer with its launcher in the
// --format given. Their names, paths and launchers are one table in the .cpp.

#include <string>

#include "cli/command.hpp"
#include "cli/options.hpp"
#include "client/net/connection.hpp"

enum class View { Info, Stats, BalloonInfo, SoundInfo, CameraInfo, USBList, Cameras, AudioDevices };

const cli::CommandConfig &viewConfiguration(View view);
bool viewTakesName(View view);
void runView(View view, const RemoteOptions &remote, const OutputOptions &output,
             const std::string &name);

template <View V> struct ViewCommand : cli::Command {
  RemoteOptions remote;
  OutputOptions output;
  std::string name;

  static const cli::CommandConfig &configuration() { return viewConfiguration(V); }
  void declare(cli::Options &o) override {
    remote.declare(o);
    output.declare(o);
    if (viewTakesName(V))
      o.argument(name, "name", "VM name");
  }
  void run() override { runView(V, remote, output, name); }
};
