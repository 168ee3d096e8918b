#pragma once
// The configuration of a command that is not a group.

#include <string>
#include <utility>
#include <vector>

#include "cli/command.hpp"

inline cli::CommandConfig commandConfig(std::string name, std::string abstract,
                                        std::vector<std::string> examples = {}) {
  cli::CommandConfig c;
  c.name = std::move(name);
  c.abstract = std::move(abstract);
  c.examples = std::move(examples);
  return c;
}
