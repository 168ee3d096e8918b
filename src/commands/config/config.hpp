#pragma once
#include "cli/command.hpp"

// `config`: VM settings sections and devices.
struct Config : cli::Command {
  static const cli::CommandConfig &configuration();
};
