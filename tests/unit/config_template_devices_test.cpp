// The template twins of the device commands, run under the `template config` group (which
// the command line reaches through `template`).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/parser.hpp"
#include "commands/config/config.hpp"
#include "test_server.hpp"

namespace {

using Query = std::vector<std::pair<std::string, std::string>>;

// One spec of the TemplateConfig group, built on first use and shared, so parse, find and helpText
// all walk the same tree.
const cli::CommandSpec &templateConfig() {
  static const cli::CommandSpec spec = cli::spec<TemplateConfig>();
  return spec;
}

// Returns the names of the subcommands under path, in declared order; path is expected to name a
// group in the tree.
std::vector<std::string> subcommandNames(const cli::Path &path) {
  const cli::CommandSpec *spec = cli::find(templateConfig(), path);
  std::vector<std::string> names;
  for (const auto &s : spec->config().subcommands)
    names.push_back(s.config().name);
  return names;
}

TEST(TemplateDevices, RequestsCarryTheTemplateFirst) {
  // words come after "template config". path is the expected endpoint, and query lists the items
  // expected after the template item.
  struct Row {
    std::vector<std::string> words;
    std::string path;
    Query query; // after the template item
  };
  // Query items follow each command's order, not the typed one: "--read-only --size 64" sends size
  // first. Values such as "-1" pass through as typed. Templates use the same /vm/ endpoints, and
  // usb update goes to /vm/usb/config/update.
  const Row rows[] = {
      {{"disk", "remove", "Ubuntu base", "--disk", "Disk 2"},
       "/vm/disk/remove",
       {{"disk", "Disk 2"}}},
      {{"cd", "remove", "Ubuntu base", "--cd", "a&b"}, "/vm/cd/remove", {{"cd", "a&b"}}},
      {{"nbd", "remove", "Ubuntu base", "--nbd", "n"}, "/vm/nbd/remove", {{"nbd", "n"}}},
      {{"disk", "add", "Ubuntu base", "--read-only", "--size", "64"},
       "/vm/disk/add",
       {{"size", "64"}, {"readOnly", "true"}}},
      {{"disk", "convert", "Ubuntu base", "--disk", "Disk 1"},
       "/vm/disk/convert",
       {{"disk", "Disk 1"}}},
      {{"nbd", "add", "Ubuntu base", "--sync", "FSync", "--url", "U"},
       "/vm/nbd/add",
       {{"url", "U"}, {"syncMode", "FSync"}}},
      {{"network", "add", "Ubuntu base", "--ip-suffix", "-1", "--type", "nat"},
       "/vm/network/add",
       {{"type", "nat"}, {"ipSuffix", "-1"}}},
      {{"usb", "update", "Ubuntu base", "--connect-as", "sata", "--device", "ID-1"},
       "/vm/usb/config/update",
       {{"device", "ID-1"}, {"connectAs", "sata"}}},
  };
  for (const Row &r : rows) {
    // A fresh server for each row, so requests() holds only this row's requests.
    TestServer server;
    server.reply("/api/token-info", {200, R"({"type":"server"})"});
    server.reply(r.path, {200, R"({"result":"success","message":"Done"})"});
    std::vector<std::string> words = r.words;
    // Connection options follow the command words, with the port taken last from the running
    // server.
    for (const char *w : {"--server", "127.0.0.1", "--token", "tok", "--port"})
      words.push_back(w);
    words.push_back(std::to_string(server.port()));
    testing::internal::CaptureStdout();
    cli::parse(templateConfig(), words).command->run();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Request completed successfully.\nDone\n")
        << r.path;
    auto requests = server.requests();
    // Exactly two requests: token-info first, then the device call.
    ASSERT_EQ(requests.size(), 2u) << r.path;
    EXPECT_EQ(requests[0].path, "/api/token-info");
    // The template item always comes first, followed by the row's own items.
    Query expected{{"template", "Ubuntu base"}};
    expected.insert(expected.end(), r.query.begin(), r.query.end());
    EXPECT_EQ(requests[1].path, r.path);
    EXPECT_EQ(requests[1].query, expected) << r.path;
  }
}

TEST(TemplateDevices, ListsPrintTheirTables) {
  TestServer server;
  server.reply("/api/token-info", {200, R"({"type":"server"})"});
  // The rule has no uuid, guestPort or protocol.
  server.reply("/vm/network/pf/list", {200, R"({"rules":[{"name":"SSH","hostPort":2222}]})"});
  testing::internal::CaptureStdout();
  cli::parse(templateConfig(), {"network", "pf-list", "base", "--net", "n", "--server", "127.0.0.1",
                                "--token", "tok", "--port", std::to_string(server.port())})
      .command->run();
  // Columns are 16 wide for NAME, 38 for UUID and 12 for each port. The missing UUID leaves
  // blanks, the missing guest port prints 0 and the protocol stays empty, followed by a count
  // line.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            std::string("NAME") + std::string(12, ' ') + "UUID" + std::string(34, ' ') +
                "HOST PORT   GUEST PORT  PROTOCOL\nSSH" + std::string(13 + 38, ' ') + "2222" +
                std::string(8, ' ') + "0" + std::string(11, ' ') + "\n1 rule(s)\n");
  // pf-list sends the template first, then the net.
  EXPECT_EQ(server.requests().back().query, (Query{{"template", "base"}, {"net", "n"}}));
}

TEST(TemplateDevices, GroupsListTheTemplateCommands) {
  // The template group lists its commands in this order, starting with info.
  EXPECT_EQ(subcommandNames({}),
            (std::vector<std::string>{
                "info",          "general",   "cpu",      "display",  "sound",         "camera",
                "input",         "startup",   "security", "schedule", "auto-snapshot", "rosetta",
                "restore-image", "boot-disk", "webhook",  "disk",     "network",       "cd",
                "serial",        "nbd",       "usb"}));
  EXPECT_EQ(subcommandNames({"disk"}),
            (std::vector<std::string>{"list", "add", "remove", "update", "resize", "convert",
                                      "relocate-recovery"}));
  // disk has no "compact" command for templates, so parsing it is a usage error.
  EXPECT_THROW(cli::parse(templateConfig(), {"disk", "compact", "base", "--disk", "d"}),
               cli::UsageError);
}

TEST(TemplateDevices, HelpTextsAreTheTemplateOnes) {
  struct Row {
    cli::Path path;
    std::vector<std::string> texts; // in this order
  };
  // Help pieces are matched in order at width 300, as in the row loop below.
  const Row rows[] = {
      {{"disk"}, {"OVERVIEW: Manage template disks."}},
      {{"disk", "add"},
       {"OVERVIEW: Add a disk to a template.", "Template name", "Interface: VirtIo, NVME or SATA",
        "Type: Dynamic or Fixed (default: Dynamic)",
        "Cache mode: Auto, Cached, or Uncached (not Windows)", "Mount as read-only"}},
      {{"disk", "convert"},
       {"Runs in the background; 'template config disk list' shows the new type when it is "
        "done."}},
      {{"usb", "remove"},
       {"Stop connecting a USB device for the template.",
        "The template's USB device: its index from 'template config usb list', or its ID"}},
      {{"nbd", "add"},
       {"(default: VirtIo)", "Sync mode: Full, FSync, or None (not Windows)",
        "Connection timeout in seconds\n"}},
  };
  for (const Row &r : rows) {
    std::string help = cli::helpText(templateConfig(), r.path, 300);
    size_t at = 0;
    // Each text is searched from the end of the previous match, so order matters.
    for (const std::string &text : r.texts) {
      size_t found = help.find(text, at);
      ASSERT_NE(found, std::string::npos) << text << "\n" << help;
      at = found + text.size();
    }
  }
  // The cd update example shows an empty image given as "".
  EXPECT_EQ(cli::find(templateConfig(), {"cd", "update"})->config().examples,
            (std::vector<std::string>{
                "template config cd update \"Ubuntu base\" --cd \"CD/DVD 1\" --image \"\""}));
  // The disk group itself carries no examples.
  EXPECT_TRUE(cli::find(templateConfig(), {"disk"})->config().examples.empty());
}

} // namespace
