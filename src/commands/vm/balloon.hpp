#pragma once
// `balloon`: the memory balloon of a running Linux or Windows VM.

#include <cstdint>
#include <string>

#include "cli/command.hpp"
#include "client/net/connection.hpp"
#include "commands/vm/views.hpp"

struct Balloon : cli::Command {
  static const cli::CommandConfig &configuration();
};

using BalloonInfo = ViewCommand<View::BalloonInfo>;

// The new target in MB; the server judges it (no bounds here).
struct BalloonSet : cli::Command {
  RemoteOptions remote;
  std::string name;
  int64_t target = 0;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};
