/*
 * Declares the `logs` group, which carries only its configuration, and its `list` and `clear`
 * subcommands with their options.
 */
#pragma once
// `logs list` (the default) and `logs clear`.

#include <cstdint>
#include <string>

#include "cli/command.hpp"
#include "client/net/connection.hpp"

struct Logs : cli::Command {
  static const cli::CommandConfig &configuration();
};

struct LogsList : cli::Command {
  RemoteOptions remote;
  OutputOptions output;
  std::string name;
  // The default of 50 matches the help text of --limit.
  std::int64_t limit = 50;
  bool follow = false;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};

struct LogsClear : cli::Command {
  RemoteOptions remote;
  std::string name;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};
