// The MCP configuration tools and the `config` commands send the same /vm/patch keys: every
// key an MCP section sends must exist among the command line's declarations for that section,
// so a typo on either side shows here.

#include <set>

#include <gtest/gtest.h>

#include "commands/config/settings_commands.hpp"
#include "mcp/tools/config_sections.hpp"

using namespace mcp;

namespace {

const SettingsSection *commandLineSection(const std::string &word) {
  for (const SettingsSection &(*section)() :
       {generalSettings, cpuSettings, displaySettings, soundSettings, cameraSettings, inputSettings,
        startupSettings, haSettings, securitySettings, provisioningSettings, scheduleSettings,
        autoSnapshotSettings, rosettaSettings, restoreImageSettings, bootDiskSettings, sshSettings})
    if (section().word == word)
      return &section();
  return nullptr;
}

} // namespace

TEST(MCPConfigKeys, EverySectionKeyIsDeclaredByItsCommand) {
  size_t checked = 0;
  for (const MCPConfigSection &row : configSections()) {
    SCOPED_TRACE(row.name);
    const SettingsSection *cli = commandLineSection(row.cli);
    ASSERT_NE(cli, nullptr) << "no `config " << row.cli << "` command";
    std::set<std::string> keys;
    for (const Setting &s : cli->settings)
      if (!s.key.empty())
        keys.insert(s.key);
    for (const MCPParam &setting : row.settings) {
      const std::optional<std::string> key = settingQueryKey(row, setting);
      ASSERT_TRUE(key.has_value()) << setting.name << " sends nothing";
      EXPECT_TRUE(keys.count(*key)) << setting.name << " sends " << *key;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 89u);
}
