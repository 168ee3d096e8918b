#pragma once
#include "cli/command.hpp"

// `template`: templates and their configuration.
struct Template : cli::Command {
  static const cli::CommandConfig &configuration();
};
