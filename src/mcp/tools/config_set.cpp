// vm_config_set: the settings of one section of a VM or template, and the
// High Availability reset.

#include "mcp/api.hpp"
#include "mcp/tools/config_sections.hpp"
#include "mcp/tools/tools.hpp"

namespace mcp {

std::string describeSectionKeys(const MCPConfigSection &section) {
  std::string line = "- " + section.name + (section.vmOnly ? " (VMs only)" : "") + ": ";
  for (size_t i = 0; i < section.settings.size(); ++i)
    line += (i ? ", " : "") + section.settings[i].name;
  return line;
}

const MCPTool &makeConfigSetTool() {
  static const MCPTool tool = [] {
    std::string description =
        "Change settings of a VM or template, one section at a time: give 'section' and a "
        "'settings' object. Most settings apply when the VM next starts. Use vm_config_get "
        "settings_schema for every key, type and allowed value. Sections and keys:";
    std::vector<std::string> cli, names;
    for (const MCPConfigSection &s : configSections()) {
      description += "\n" + describeSectionKeys(s);
      cli.push_back("config " + s.cli);
      if (!s.vmOnly)
        cli.push_back("template config " + s.cli);
      names.push_back(s.name);
    }
    return MCPTool{
        .name = "vm_config_set",
        .title = "Change VM configuration",
        .description = description,
        .actions = {
            {.name = "set",
             .tier = MCPTier::change,
             .summary = "Change settings of one section.",
             .cli = cli,
             .params = joined(params::vmOrTemplate(),
                              {{.name = "section",
                                .type = MCPParamType::string,
                                .description = "Settings section.",
                                .required = true,
                                .enumValues = names},
                               {.name = "settings",
                                .type = MCPParamType::object,
                                .description = "Settings to change, e.g. {\"cpu\": 4, \"memory\": "
                                               "8192} for section cpu.",
                                .required = true}}),
             .run = unbuiltRun("set")},
            {.name = "ha_reset",
             .tier = MCPTier::change,
             .summary = "Clear High Availability's Failed state and restart count (works any "
                        "time).",
             .cli = {"config ha"},
             .params = {params::vm()},
             .run = plainGET("/vm/ha/reset")},
        }};
  }();
  return tool;
}

} // namespace mcp
