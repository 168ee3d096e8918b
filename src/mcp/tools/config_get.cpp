// vm_config_get: the configuration of a VM or template, its devices, its
// webhooks and the settings schema.

#include "mcp/api.hpp"
#include "mcp/tools/config_sections.hpp"
#include "mcp/tools/tools.hpp"

namespace mcp {

const MCPTool &makeConfigGetTool() {
  static const MCPTool tool = [] {
    std::vector<std::string> sections = {"all"};
    for (const MCPConfigSection &s : configSections())
      if (!s.infoFields.empty())
        sections.push_back(s.name);
    const std::vector<MCPParam> target = params::vmOrTemplate();
    const auto action = [&](std::string name, std::string summary, std::string cli,
                            std::vector<MCPParam> more, MCPRun run) {
      return MCPAction{.name = name,
                       .tier = MCPTier::read,
                       .summary = std::move(summary),
                       .cli = {"config " + cli, "template config " + cli},
                       .params = joined(target, more),
                       .run = std::move(run)};
    };
    const auto list = [&](std::string name, std::string summary, std::string cli, std::string path,
                          std::vector<MCPParam> more = {}) {
      return action(std::move(name), std::move(summary), std::move(cli), std::move(more),
                    getWithTargetRun(std::move(path)));
    };
    MCPAction schema{.name = "settings_schema",
                     .tier = MCPTier::read,
                     .summary = "Settings each section accepts in vm_config_set, with types and "
                                "allowed values.",
                     .run = unbuiltRun("settings_schema")};
    return MCPTool{
        .name = "vm_config_get",
        .title = "Read VM configuration",
        .description = "Read the configuration of a VM or template: a settings section, the full "
                       "configuration, its devices (disks, network adapters, port forwards, CD/DVD "
                       "drives, serial ports, network block devices, USB devices, webhooks), or "
                       "the schema of settings vm_config_set accepts.",
        .actions = {
            action("section", "Settings of one section, or 'all' for the full configuration.",
                   "info",
                   {{.name = "section",
                     .type = MCPParamType::string,
                     .description = "Section to read.",
                     .required = true,
                     .enumValues = sections}},
                   unbuiltRun("section")),
            list("disks", "Disks.", "disk list", "/vm/disk/list"),
            list("networks", "Network adapters.", "network list", "/vm/network/list"),
            list("port_forwards", "Port forwarding rules of a network adapter.", "network pf-list",
                 "/vm/network/pf/list",
                 {{.name = "net",
                   .type = MCPParamType::string,
                   .description = "Network adapter id or name (see networks).",
                   .required = true,
                   .api = "net"}}),
            list("cds", "CD/DVD drives.", "cd list", "/vm/cd/list"),
            list("serials", "Serial ports.", "serial list", "/vm/serial/list"),
            list("nbds", "Network block devices.", "nbd list", "/vm/nbd/list"),
            list("usb", "USB devices connected at start, and the Mac's USB devices (macOS 27+).",
                 "usb list", "/vm/usb/config/list"),
            action("webhooks", "Webhook notification URLs.", "webhook", {}, unbuiltRun("webhooks")),
            schema,
        }};
  }();
  return tool;
}

} // namespace mcp
