#pragma once
// The settings sections the configuration tools read and change, one row each.

#include <set>
#include <string>
#include <vector>

#include "mcp/model.hpp"

namespace mcp {

struct MCPConfigSection {
  std::string name; // the `section` argument
  std::string cli;  // the word of `config <cli>` / `template config <cli>`
  std::string summary;
  std::vector<MCPParam> settings; // name: key in `settings`; api: the /vm/patch key
  bool vmOnly = false;
  std::set<std::string> vmOnlyKeys;
  std::vector<std::string> infoFields; // keys of the full configuration; "a.b" is nested
};

// The 16 sections, in order; built once on first use.
const std::vector<MCPConfigSection> &configSections();

} // namespace mcp
