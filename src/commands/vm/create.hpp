#pragma once
// `create`: a new VM from a boot image, in one request.

#include <cstdint>
#include <string>

#include "cli/command.hpp"
#include "client/net/connection.hpp"

struct Create : cli::Command {
  RemoteOptions remote;
  std::string name;
  std::string os;
  int64_t cpu = 0;
  int64_t memory = 0; // MB
  int64_t disk = 0;   // GB
  std::string image;
  bool dfuRestore = false;
  bool headless = false;
  bool unattended = false;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};
