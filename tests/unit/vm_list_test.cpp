/*
 * Checks the pieces behind the VM list and watch view. symbolForState picks a state's symbol.
 * decodeWatchReply turns the answer into WatchEntry rows with fallbacks. watchFrameLines lays out
 * a whole frame.
 */
#include <gtest/gtest.h>

#include "commands/vm/list.hpp"
#include "commands/vm/watch.hpp"

namespace {

// Only exact lowercase states have symbols. Paused and suspended share one, and anything else gets
// '?'.
TEST(VMList, StateSymbols) {
  const std::pair<const char *, const char *> rows[] = {
      {"running", "●"}, {"stopped", "○"}, {"paused", "◐"},   {"suspended", "◐"},
      {"Running", "?"}, {"", "?"},        {"starting", "?"},
  };
  for (auto [state, symbol] : rows)
    EXPECT_EQ(symbolForState(state), symbol) << state;
}

// Entries whose name is missing or not a string are skipped. A null entry, a non-array vms field,
// or any text around the object loses the whole list.
TEST(VMList, DecodingTheVMListAnswer) {
  struct Row {
    const char *body;
    std::optional<std::vector<std::string>> names; // nothing: no list obtained
  };
  const Row rows[] = {
      {R"({"vms":[{"name":"a"},{"name":"b","info":5}]})", {{"a", "b"}}},
      {R"({"vms":[]})", {{}}},
      {R"({"vms":[{"name":1},{"info":{}},{"name":"c"}]})", {{"c"}}},
      {R"({"vms":[{"name":"a"},null]})", std::nullopt},
      {R"({"vms":{}})", std::nullopt},
      {R"({"result":"error","message":"Invalid token"})", std::nullopt},
      {R"([{"vms":[]}])", std::nullopt},
      {R"({"vms":[]} trailing)", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row &row : rows) {
    auto entries = decodeWatchReply(row.body);
    ASSERT_EQ(entries.has_value(), row.names.has_value()) << row.body;
    if (!entries)
      continue;
    std::vector<std::string> names;
    for (const WatchEntry &e : *entries)
      names.push_back(e.name);
    EXPECT_EQ(names, *row.names) << row.body;
  }
}

// Fields of the wrong type fall back to unknown, '-' or an empty IP text. Addresses are joined
// with a comma and a space.
TEST(VMList, EntryFieldsAndTheirDefaults) {
  auto entries = decodeWatchReply(
      R"({"vms":[{"name":"a","info":{"state":"running","os":"Linux","cpu":"5%","memory":"2 GB",)"
      R"("ipAddresses":["10.0.0.1","fe80::1"]}},)"
      R"({"name":"b","info":{"state":1,"os":null,"cpu":2.5,"memory":[],"ipAddresses":"10.0.0.2"}}]})");
  ASSERT_TRUE(entries && entries->size() == 2);
  const WatchEntry &a = (*entries)[0], &b = (*entries)[1];
  EXPECT_EQ((std::vector<std::string>{a.state, a.os, a.cpu, a.memory, a.ip}),
            (std::vector<std::string>{"running", "Linux", "5%", "2 GB", "10.0.0.1, fe80::1"}));
  EXPECT_EQ((std::vector<std::string>{b.state, b.os, b.cpu, b.memory, b.ip}),
            (std::vector<std::string>{"unknown", "-", "-", "-", ""}));
}

TEST(VMList, WatchFrameRunsTitleAndFooterTogetherWhenTheTableIsNarrow) {
  // An empty table is narrower than the title, so title and time share one line with no gap. The
  // negative interval is printed as given.
  auto lines = watchFrameLines({}, -3, "2026-03-01 10:15:30");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines.front(), "Halvora MonitorUpdated: 2026-03-01 10:15:30");
  EXPECT_EQ(lines.back(), "0 VMsPress q to quit · interval: -3s");
}

} // namespace
