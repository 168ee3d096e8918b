// The MCP configuration tools and the `config` commands send the same keys: every key an MCP
// section or device action sends must exist among the command line's declarations for the
// same section or device command, so a typo on either side shows here.

#include <map>
#include <set>

#include <gtest/gtest.h>

#include "commands/config/device_commands.hpp"
#include "commands/config/settings_commands.hpp"
#include "mcp/tools/config_sections.hpp"
#include "mcp/tools/tools.hpp"

using namespace mcp;

namespace {

// Finds the command-line settings section whose word matches. It scans the sixteen accessors in
// order and returns nullptr when none matches, which the section test turns into a fatal failure.
const SettingsSection *commandLineSection(const std::string &word) {
  for (const SettingsSection &(*section)() :
       {generalSettings, cpuSettings, displaySettings, soundSettings, cameraSettings, inputSettings,
        startupSettings, haSettings, securitySettings, provisioningSettings, scheduleSettings,
        autoSnapshotSettings, rosettaSettings, restoreImageSettings, bootDiskSettings, sshSettings})
    if (section().word == word)
      return &section();
  return nullptr;
}

// Settings with an empty key are skipped, so they never count as a declaration an MCP key could
// match.
std::set<std::string> declaredKeys(const SettingsSection &section) {
  std::set<std::string> keys;
  for (const Setting &s : section.settings)
    if (!s.key.empty())
      keys.insert(s.key);
  return keys;
}

// The device commands by their command line: "config disk add".
std::map<std::string, const SettingsSection *> deviceCommands() {
  // Keys take the form "config <parent> <word>", the same string an MCP action carries as the
  // first entry of its cli list.
  std::map<std::string, const SettingsSection *> commands;
  for (const SettingsSection &(*section)() :
       {diskList,     diskAdd,         diskRemove,    diskUpdate,
        diskResize,   diskConvert,     diskCompact,   diskRelocateRecovery,
        networkList,  networkAdd,      networkRemove, networkUpdate,
        networkPfAdd, networkPfRemove, networkPfList, cdList,
        cdAdd,        cdRemove,        cdUpdate,      serialList,
        serialAdd,    serialRemove,    serialUpdate,  nbdList,
        nbdAdd,       nbdRemove,       nbdUpdate,     usbList,
        usbAdd,       usbUpdate,       usbRemove})
    commands["config " + section().parent + " " + section().word] = &section();
  return commands;
}

} // namespace

// Only actions whose first cli string names a device command are checked. For each of them, every
// parameter that carries an api key must send a key that the command declares. Parameters without
// an api key are not checked.
TEST(MCPConfigKeys, EveryDeviceKeyIsDeclaredByItsCommand) {
  const std::map<std::string, const SettingsSection *> commands = deviceCommands();
  size_t matched = 0;
  for (const MCPTool *tool :
       {&makeConfigGetTool(), &makeConfigDeviceTool(), &makeDestructiveActionTool()}) {
    for (const MCPAction &action : tool->actions) {
      SCOPED_TRACE(tool->name + " " + action.name);
      // The empty check keeps front() off an empty cli list. Such actions fall through to the skip
      // below.
      auto command = action.cli.empty() ? commands.end() : commands.find(action.cli.front());
      if (command == commands.end())
        continue;
      // Matches are counted so that an action whose cli stops naming a device command lowers the
      // total and fails the final count, rather than being skipped unnoticed.
      ++matched;
      const std::set<std::string> keys = declaredKeys(*command->second);
      for (const MCPParam &p : action.params) {
        if (p.api) {
          EXPECT_TRUE(keys.count(*p.api)) << p.name << " sends " << *p.api;
        }
      }
    }
  }
  // 7 lists, 21 device actions and the 3 disk actions of destructive_action.
  EXPECT_EQ(matched, 31u);
}

// Every configuration row must name an existing command-line section through its cli word, and
// every setting in it must send some key that the section declares.
TEST(MCPConfigKeys, EverySectionKeyIsDeclaredByItsCommand) {
  size_t checked = 0;
  for (const MCPConfigSection &row : configSections()) {
    SCOPED_TRACE(row.name);
    const SettingsSection *cli = commandLineSection(row.cli);
    ASSERT_NE(cli, nullptr) << "no `config " << row.cli << "` command";
    const std::set<std::string> keys = declaredKeys(*cli);
    for (const MCPParam &setting : row.settings) {
      // settingQueryKey may return a key other than the setting's own name, and nullopt counts as
      // a failure.
      const std::optional<std::string> key = settingQueryKey(row, setting);
      ASSERT_TRUE(key.has_value()) << setting.name << " sends nothing";
      EXPECT_TRUE(keys.count(*key)) << setting.name << " sends " << *key;
      ++checked;
    }
  }
  // 89 equals the catalog's total setting count, which shows that no setting was skipped.
  EXPECT_EQ(checked, 89u);
}
