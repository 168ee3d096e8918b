#include "commands/templates/template.hpp"

const cli::CommandConfig &Template::configuration() {
  static const cli::CommandConfig c = cli::groupConfig("template", "Manage VM templates.");
  return c;
}
