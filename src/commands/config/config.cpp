#include "commands/config/config.hpp"

const cli::CommandConfig &Config::configuration() {
  static const cli::CommandConfig c = cli::groupConfig("config", "Configure VM settings.");
  return c;
}
