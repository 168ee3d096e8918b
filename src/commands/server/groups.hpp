/*
 * These group commands carry only a configuration. Each declares configuration() and no declare or
 * run of its own.
 */
#pragma once
#include "cli/command.hpp"

// `images`, `network`, `server-settings` and `token`.
struct Images : cli::Command {
  static const cli::CommandConfig &configuration();
};
struct Network : cli::Command {
  static const cli::CommandConfig &configuration();
};
struct ServerSettings : cli::Command {
  static const cli::CommandConfig &configuration();
};
struct Token : cli::Command {
  static const cli::CommandConfig &configuration();
};
