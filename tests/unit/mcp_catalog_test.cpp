/*
 * Pins the shape of the MCP tool catalog. makeCatalogTools must return the tools in a fixed order
 * with fixed action counts, each tool titled, each action runnable, and action and parameter names
 * unique where they must be. The size of the configuration-section table is pinned too. The config
 * get and set tools must be shown to take their section names and key lists from that table, so
 * adding a section or setting means updating these numbers.
 */
#include <set>

#include <gtest/gtest.h>

#include "mcp/tools/config_sections.hpp"
#include "mcp/tools/tools.hpp"

using namespace mcp;

// Tools are compared by position, so reordering the catalog fails here even if the set of names is
// unchanged.
TEST(MCPCatalogTools, TwentyThreeToolsInOrderWithTheirActions) {
  const std::vector<std::pair<std::string, size_t>> expected = {
      {"vm_list", 1},           {"vm_query", 12},       {"vm_screenshot", 1},
      {"vm_power", 7},          {"vm_live_devices", 7}, {"vm_manage", 13},
      {"vm_config_get", 10},    {"vm_config_set", 2},   {"vm_config_device", 24},
      {"snapshot_query", 2},    {"snapshot_manage", 8}, {"checkpoint_query", 2},
      {"checkpoint_manage", 2}, {"template_query", 2},  {"template_manage", 8},
      {"image_query", 4},       {"image_manage", 4},    {"network_query", 3},
      {"network_manage", 2},    {"host_devices", 2},    {"destructive_action", 17},
      {"token_admin", 7},       {"server_settings", 2},
  };
  const std::vector<MCPTool> tools = makeCatalogTools();
  // ASSERT ends the test on a size mismatch, so the indexed loop below never reads past the end of
  // expected.
  ASSERT_EQ(tools.size(), expected.size());
  for (size_t i = 0; i < tools.size(); ++i) {
    // Tags every failure in this iteration with the tool's name.
    SCOPED_TRACE(tools[i].name);
    EXPECT_EQ(tools[i].name, expected[i].first);
    EXPECT_EQ(tools[i].actions.size(), expected[i].second);
    EXPECT_FALSE(tools[i].title.empty());
    std::set<std::string> actionNames;
    for (const MCPAction &a : tools[i].actions) {
      // set::insert reports false in .second for a name already present, so a repeated action name
      // within one tool fails.
      EXPECT_TRUE(actionNames.insert(a.name).second) << a.name;
      // An action whose run callable is empty converts to false and fails.
      EXPECT_TRUE(static_cast<bool>(a.run)) << a.name;
      std::set<std::string> paramNames;
      // Parameter names need only be unique within one action; the same name may appear in several
      // actions of a tool.
      for (const MCPParam &p : a.params)
        EXPECT_TRUE(paramNames.insert(p.name).second) << a.name << " " << p.name;
    }
  }
}

// The 89 settings summed over all sections is the same count the key-consistency test checks one
// by one, so both must change together.
TEST(MCPCatalogTools, ConfigSectionsHoldSixteenRowsAndEightyNineSettings) {
  size_t settings = 0;
  for (const MCPConfigSection &s : configSections())
    settings += s.settings.size();
  EXPECT_EQ(configSections().size(), 16u);
  EXPECT_EQ(settings, 89u);
}

TEST(MCPCatalogTools, TheSectionsTableFeedsTheConfigurationTools) {
  // The section parameter is fetched by position, index 2 of the first action, so reordering that
  // action's parameters breaks this line. Its enum starts with "all" and spells section names with
  // underscores.
  const MCPParam &section = makeConfigGetTool().actions[0].params[2];
  EXPECT_EQ(*section.enumValues, (std::vector<std::string>{
                                     "all", "general", "cpu", "display", "sound", "camera", "input",
                                     "startup", "ha", "security", "schedule", "auto_snapshot",
                                     "rosetta", "restore_image", "boot_disk", "ssh"}));
  const MCPTool &set = makeConfigSetTool();
  const std::string &d = set.description;
  // The set tool's description lists sections under a "Sections and keys:" heading, one "- name:
  // keys" line each, in the same form describeSectionKeys produces.
  EXPECT_NE(d.find("Sections and keys:\n- general: new_name, description, distro, headless, "
                   "fullscreen, nested_virt, entropy\n"),
            std::string::npos);
  EXPECT_NE(d.find("\n- ha (VMs only): enabled, policy, max_restarts, window, delay, heartbeat, "
                   "heartbeat_source, heartbeat_port, heartbeat_interval, heartbeat_failures, "
                   "boot_grace\n"),
            std::string::npos);
  // The ssh line comes last and the description ends without a trailing newline.
  EXPECT_TRUE(d.ends_with("\n- ssh (VMs only): username, port, auth_type, password, key_file, "
                          "clear_credentials"));
  EXPECT_EQ(set.actions[0].cli.size(), 29u);
}
