// server_settings: the shared on/off settings of the Halvora server.

#include "mcp/api.hpp"
#include "mcp/tools/tools.hpp"

namespace mcp {

const std::vector<ServerSettingKey> &serverSettingKeys() {
  static const std::vector<ServerSettingKey> table = {
      {"favorites", "favoritesEnabled"},
      {"tag-colors", "tagColorsEnabled"},
      {"groups", "groupsEnabled"},
      {"screenshot-background", "screenshotBackgroundEnabled"},
      {"server-mode", "serverModeEnabled"},
      {"window-border", "windowBorderTagEnabled"},
  };
  return table;
}

const MCPTool &makeServerSettingsTool() {
  static const MCPTool tool = [] {
    std::vector<std::string> names;
    for (const ServerSettingKey &k : serverSettingKeys())
      names.push_back(k.setting);
    return MCPTool{.name = "server_settings",
                   .title = "Mac server settings",
                   .description =
                       "Read or change the shared settings of the Halvora Mac server (favorites, "
                       "tag colors, groups, screenshot background, server mode, window border).",
                   .actions = {
                       {.name = "list",
                        .tier = MCPTier::admin,
                        .summary = "Current settings.",
                        .cli = {"serversettings list"},
                        .run = unbuiltRun("list")},
                       {.name = "set",
                        .tier = MCPTier::admin,
                        .summary = "Change one setting.",
                        .cli = {"serversettings set"},
                        .params = {{.name = "setting",
                                    .type = MCPParamType::string,
                                    .description = "Setting key.",
                                    .required = true,
                                    .enumValues = names},
                                   {.name = "value",
                                    .type = MCPParamType::boolean,
                                    .description = "New value.",
                                    .required = true}},
                        .run = unbuiltRun("set")},
                   }};
  }();
  return tool;
}

} // namespace mcp
