/*
 * Checks two log helpers against tables of inputs. formatLogEntryLine turns a timestamp, a type
 * and a message into one display line, and decodeFollowLogEntry decides whether a parsed JSON
 * value is a usable log entry. Each row runs in a loop and is tagged with its input, so a failure
 * names its row.
 */
#include <gtest/gtest.h>

#include "client/output/logs.hpp"
#include "time_zone.hpp"

namespace {

// An instant with a zone is shown in Tokyo time: 10:15:30Z becomes 19:15:30, and 10:15:30+01:00 is
// 09:15:30Z, which becomes 18:15:30. A fractional-second stamp, unparsable text and an empty stamp
// are printed as given. The type is upper-cased before being cut to five characters, so "ß" widens
// to "SS" and "straße" gives "STRAS". It is then padded to five and followed by two spaces.
TEST(FormatLogEntryLine, LocalTimeAndAFiveUnitTypeColumn) {
  TimeZone zone("Asia/Tokyo");
  const struct {
    const char *timestamp;
    const char *type;
    const char *expected;
  } rows[] = {
      {"2026-03-01T10:15:30Z", "info", "  2026-03-01 19:15:30  INFO   msg"},
      {"2026-03-01T10:15:30+01:00", "warning", "  2026-03-01 18:15:30  WARNI  msg"},
      {"2026-03-01T10:15:30.250Z", "ok", "  2026-03-01T10:15:30.250Z  OK     msg"},
      {"yesterday", "error", "  yesterday  ERROR  msg"},
      {"", "straße", "    STRAS  msg"},
      {"", "abcd😀", "    ABCD\xEF\xBF\xBD  msg"}, // a surrogate pair cut in half
      {"", "", "           msg"},
  };
  for (const auto &row : rows)
    EXPECT_EQ(formatLogEntryLine(row.timestamp, row.type, "msg"), row.expected) << row.type;
}

// An entry decodes only from an object with string timestamp, type and message. A missing, null or
// non-string field, an array or a bare string gives nullopt, and extra keys such as "seq" are
// ignored.
TEST(DecodeFollowLogEntry, AllThreeTextsRequiredExtraKeysIgnored) {
  const struct {
    const char *json;
    bool decodes;
  } rows[] = {
      {R"({"timestamp":"t","type":"info","message":"m"})", true},
      {R"({"timestamp":"t","type":"info","message":"m","seq":4})", true},
      {R"({"timestamp":"t","type":"info"})", false},
      {R"({"timestamp":"t","type":"info","message":null})", false},
      {R"({"timestamp":1,"type":"info","message":"m"})", false},
      {R"(["t","info","m"])", false},
      {R"("text")", false},
  };
  for (const auto &row : rows)
    EXPECT_EQ(decodeFollowLogEntry(nlohmann::json::parse(row.json)).has_value(), row.decodes)
        << row.json;
}

} // namespace
