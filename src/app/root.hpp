#pragma once
#include "cli/command.hpp"

// The root command `zemk`; every command hangs below it.
struct HalvoraCLI : cli::Command {
  static const cli::CommandConfig &configuration();
};

const cli::CommandSpec &rootCommand();
