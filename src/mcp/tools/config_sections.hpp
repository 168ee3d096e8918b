#pragma once
// The settings sections the configuration tools read and change, one row each.

#include <optional>
#include <set>
#include <string>
#include <string_view>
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

// The row named `name` exactly; nothing when there is none.
const MCPConfigSection *findConfigSection(std::string_view name);

// The /vm/patch key a setting of `section` is sent under (its own, or the one its conversion
// uses); nothing for a setting that sends nothing.
std::optional<std::string> settingQueryKey(const MCPConfigSection &section,
                                           const MCPParam &setting);

// "- <name>[ (VMs only)]: <setting>, <setting>, …": one line of vm_config_set's description.
std::string describeSectionKeys(const MCPConfigSection &section);

// The settings every section accepts, with types, allowed values and bounds; secret settings
// only with --allow-secrets. Sends nothing.
MCPToolResult renderSettingsSchema(const MCPCall &call);

} // namespace mcp
