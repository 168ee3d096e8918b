/*
 * Checks the helpers that build label-and-value rows for info output. formatLabelRows lays out
 * aligned rows, and formatInfoValue renders one member of a JSON object as display text. The
 * make...Row builders turn byte counts and summaries into rows with a label and a value. Missing,
 * mistyped or unsupported input gives a dash or no row in every case shown.
 */
#include <gtest/gtest.h>

#include "client/output/label_rows.hpp"

namespace {

using nlohmann::json;

// Each line is two spaces, the label padded to the widest label, then a spaced colon and the
// value. The block starts with a newline and ends with an empty line. Here the widest label is two
// wide, so each one-wide label gets one space of padding.
TEST(LabelRows, WidthCountsUserPerceivedCharacters) {
  // "e" + combining acute is one character, the technologist emoji (a ZWJ sequence of
  // three code points) is one, the box-drawing line is one.
  EXPECT_EQ(formatLabelRows({{"e\u0301", "1"}, {"👩‍💻", "2"}, {"─", "3"}, {"ab", "4"}}),
            "\n  e\u0301  : 1\n  👩‍💻  : 2\n  ─  : 3\n  ab : 4\n\n");
}

// A given width pads shorter labels to it, e.g. the 11-wide Has Balloon to 14, but a longer label
// is printed whole. Values go out untouched, spaces and newlines included, and no rows at all
// still give the pair of newlines.
TEST(LabelRows, FixedWidthEmptyBlockAndValuesKeptWhole) {
  EXPECT_EQ(formatLabelRows({}), "\n\n");
  EXPECT_EQ(formatLabelRows({{"Has Balloon", "no"}}, 14), "\n  Has Balloon    : no\n\n");
  EXPECT_EQ(formatLabelRows({{"Name", " two\nlines "}, {"Port Forwarding", ""}}),
            "\n  Name            :  two\nlines \n  Port Forwarding : \n\n");
  EXPECT_EQ(formatLabelRows({{"Longer than the width", "x"}}, 4),
            "\n  Longer than the width : x\n\n");
}

// Strings print as they are, except that an empty one is a dash. Integers that fit int64 and
// fraction-free floats print as integers, while the uint64 maximum, 1e19, fractions, null, objects
// and missing keys give a dash. Arrays join their elements with a comma and a space: strings
// unquoted, 3.0 as 3, and nested containers as compact JSON. An empty array gives an empty string.
TEST(FormatInfoValue, Rules) {
  const json object = json::parse(R"({
    "text": "ubuntu", "empty": "", "yes": true, "no": false, "int": -42, "whole": 8192.0,
    "big": 9223372036854775807, "huge": 18446744073709551615, "frac": 4.5, "tooBig": 1e19,
    "null": null, "object": {"a": 1}, "emptyArray": [],
    "array": ["a", 1, 2.5, 3.0, true, null, [1], {"k": "v"}]
  })");
  const struct {
    const char *key;
    const char *expected;
  } rows[] = {
      {"text", "ubuntu"},
      {"empty", "-"},
      {"yes", "true"},
      {"no", "false"},
      {"int", "-42"},
      {"whole", "8192"},
      {"big", "9223372036854775807"},
      {"huge", "-"},
      {"frac", "-"},
      {"tooBig", "-"},
      {"null", "-"},
      {"object", "-"},
      {"emptyArray", ""},
      {"array", R"(a, 1, 2.5, 3, true, null, [1], {"k":"v"})"},
      {"missing", "-"},
  };
  for (const auto &row : rows)
    EXPECT_EQ(formatInfoValue(row.key, object), row.expected) << row.key;
  // An object without the key gives a dash too.
  EXPECT_EQ(formatInfoValue("text", json::object()), "-");
}

// The byte count may be a number or numeric text, with a sign or an exponent, and is shown in
// decimal gigabytes with one decimal. For example 1250000000 is 1.25 and prints as 1.2, and
// 49999999 still gets a row, as 0.0. Zero, negatives, non-numeric text, NaN, booleans and a
// missing key give no row.
TEST(ByteRows, CheckpointsAndShared) {
  auto checkpoints = [](const char *body) {
    auto row = makeCheckpointsRow(json::parse(body));
    return row ? row->value : std::string("(none)");
  };
  EXPECT_EQ(checkpoints(R"({"checkpointBytes": 1250000000})"), "1.2 GB");
  EXPECT_EQ(checkpoints(R"({"checkpointBytes": "1250000000"})"), "1.2 GB");
  EXPECT_EQ(checkpoints(R"({"checkpointBytes": "+2e9"})"), "2.0 GB");
  EXPECT_EQ(checkpoints(R"({"checkpointBytes": 49999999})"), "0.0 GB");
  EXPECT_EQ(checkpoints(R"({"checkpointBytes": 0})"), "(none)");
  EXPECT_EQ(checkpoints(R"({"checkpointBytes": "-1"})"), "(none)");
  EXPECT_EQ(checkpoints(R"({"checkpointBytes": "12 GB"})"), "(none)");
  EXPECT_EQ(checkpoints(R"({"checkpointBytes": ""})"), "(none)");
  EXPECT_EQ(checkpoints(R"({"checkpointBytes": "nan"})"), "(none)");
  EXPECT_EQ(checkpoints(R"({"checkpointBytes": true})"), "(none)");
  EXPECT_EQ(checkpoints(R"({})"), "(none)");
  // Sizes far beyond any disk are printed whole: every digit of %.1f.
  for (auto [body, digits] :
       {std::pair{R"({"checkpointBytes": 1e300})", 292u},
        std::pair{R"({"checkpointBytes": "1.7976931348623157e308"})", 300u}}) {
    std::string text = checkpoints(body);
    EXPECT_EQ(text.size(), digits + 5) << text;
    EXPECT_TRUE(text.ends_with(".0 GB")) << text;
  }

  // The shared row is made even for zero bytes and shows the parent as a dash when
  // linkedCloneParentName is missing. Only a null size gives no row.
  auto shared = makeSharedRow(json::parse(R"({"sharedBytes": 0})"));
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->label, "Shared");
  EXPECT_EQ(shared->value, "0.0 GB with -");
  shared = makeSharedRow(json::parse(R"({"sharedBytes": "7e9", "linkedCloneParentName": "base"})"));
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->value, "7.0 GB with base");
  EXPECT_FALSE(makeSharedRow(json::parse(R"({"sharedBytes": null})")));
}

// This row is made for every input shown. A string summary is shown verbatim, even when empty, and
// any other type shows a dash.
TEST(HighAvailabilityRow, SummaryTextElseDash) {
  EXPECT_EQ(makeHighAvailabilityRow(json::parse(R"({"summary": "Standby"})")).value, "Standby");
  EXPECT_EQ(makeHighAvailabilityRow(json::parse(R"({"summary": ""})")).value, "");
  EXPECT_EQ(makeHighAvailabilityRow(json::parse(R"({"summary": 1})")).value, "-");
  EXPECT_EQ(makeHighAvailabilityRow(json::object()).label, "High Availability");
}

} // namespace
