#pragma once
// The Mac's devices a VM can use: `cameras` and `audiodevices` list them;
// `sound` and `camera` show and switch what a running VM uses, until it stops
// (the VM's stored settings stay as they are).

#include <string>

#include "cli/command.hpp"
#include "client/net/connection.hpp"
#include "commands/vm/views.hpp"

using Cameras = ViewCommand<View::Cameras>;
using AudioDevices = ViewCommand<View::AudioDevices>;

struct SoundGroup : cli::Command {
  static const cli::CommandConfig &configuration();
};

using SoundInfo = ViewCommand<View::SoundInfo>;

// The direction is "output" or "input" in any case, sent lower-cased.
struct SoundSelect : cli::Command {
  RemoteOptions remote;
  std::string name;
  std::string direction;
  std::string device;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void validate() override;
  void run() override;
};

struct CameraGroup : cli::Command {
  static const cli::CommandConfig &configuration();
};

using CameraInfo = ViewCommand<View::CameraInfo>;

struct CameraSelect : cli::Command {
  RemoteOptions remote;
  std::string name;
  std::string camera;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};
