/*
 * Checks the helpers behind the configuration tools. These are the one-line key summary per
 * section, the lookup of a section by name, the query key each setting is sent under, and the
 * webhook-list helpers that read, edit and serialize a VM's list of URLs.
 */
#include <gtest/gtest.h>

#include "client/change_helpers.hpp"
#include "mcp/tools/config_sections.hpp"
#include "mcp/tools/tools.hpp"

using namespace mcp;

// A summary line is "- name:" followed by the keys joined with ", ". Some sections, such as ha,
// add "(VMs only)" after the name.
TEST(MCPConfigTools, SectionLinesAndCommandWords) {
  EXPECT_EQ(describeSectionKeys(*findConfigSection("general")),
            "- general: new_name, description, distro, headless, fullscreen, nested_virt, entropy");
  EXPECT_EQ(describeSectionKeys(*findConfigSection("ha")),
            "- ha (VMs only): enabled, policy, max_restarts, window, delay, heartbeat, "
            "heartbeat_source, heartbeat_port, heartbeat_interval, heartbeat_failures, boot_grace");
  const MCPAction &set = makeConfigSetTool().actions.front();
  EXPECT_EQ(set.cli.size(), 29u);
  EXPECT_EQ(set.cli.back(), "config ssh");
  // Lookup is by exact name: the hyphenated "restore-image" finds nothing, while the table uses
  // "restore_image".
  EXPECT_EQ(findConfigSection("restore-image"), nullptr);
  // Settings that travel under another key than their own, or not at all on their own.
  const MCPConfigSection &display = *findConfigSection("display");
  EXPECT_EQ(settingQueryKey(display, display.settings[1]), "displayMode");
  const MCPConfigSection &ssh = *findConfigSection("ssh");
  EXPECT_EQ(settingQueryKey(ssh, ssh.settings[4]), "sshEncryptedPrivateKey");
}

TEST(MCPConfigTools, WebhookListsAreReadAndEditedAsExactTexts) {
  using List = std::vector<std::string>;
  struct Row {
    const char *configuration;
    std::optional<List> stored;
  };
  // A missing or null webhookUrls field reads as an empty list. A non-array, or an array holding a
  // non-string, reads as nullopt, which keeps a malformed stored value apart from having no
  // webhooks.
  for (const Row &row : std::vector<Row>{{R"({"name":"x"})", List{}},
                                         {R"({"webhookUrls":[]})", List{}},
                                         {R"({"webhookUrls":["a","b"]})", List{"a", "b"}},
                                         {R"({"webhookUrls":["a",1]})", std::nullopt},
                                         {R"({"webhookUrls":"a"})", std::nullopt},
                                         {R"({"webhookUrls":null})", List{}}})
    EXPECT_EQ(webhookURLsOf(nlohmann::json::parse(row.configuration)), row.stored)
        << row.configuration;

  // Adding skips an exact duplicate, but the comparison is case-sensitive, so "A" is added next to
  // "a".
  EXPECT_EQ(editWebhookList({"a"}, "b", std::nullopt), (List{"a", "b"}));
  EXPECT_EQ(editWebhookList({"a"}, "a", std::nullopt), (List{"a"}));
  EXPECT_EQ(editWebhookList({"a"}, "A", std::nullopt), (List{"a", "A"}));
  // Removal drops every copy of the URL. A value with a trailing space matches nothing, because no
  // trimming is done.
  EXPECT_EQ(editWebhookList({"u", "v", "u"}, std::nullopt, "u"), (List{"v"}));
  EXPECT_EQ(editWebhookList({"u"}, std::nullopt, "u "), (List{"u"}));
  EXPECT_EQ(webhookURLsText({"https://h/a"}, false), R"(["https://h/a"])");
  // With the second argument true, forward slashes are written as "\/". An empty list is written
  // as "[]".
  EXPECT_EQ(webhookURLsText({"https://h/a"}, true), R"(["https:\/\/h\/a"])");
  EXPECT_EQ(webhookURLsText({}, false), "[]");
}
