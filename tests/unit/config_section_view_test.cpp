/*
 * Covers the read-only view of config sections. formatConfigValue turns one possibly dotted key of
 * a JSON object into display text. configSectionTable lists the sections, sectionArgumentHelp
 * builds the section list shown in help for each target, and soundCardName maps stored card codes
 * to names.
 */
#include <gtest/gtest.h>

#include <set>

#include "commands/config/section_view.hpp"

namespace {

TEST(SectionView, FormatConfigValue) {
  // The object holds every JSON kind, plus dotted keys that clash with nested objects, so each
  // lookup rule has a row below.
  const auto object = nlohmann::json::parse(R"({
    "text": "Ubuntu", "empty": "", "yes": true, "no": false, "int": -42, "whole": 8.0,
    "fraction": 1.5, "huge": 18446744073709551615, "big": 9223372036854775807, "null": null,
    "list": ["a", 1, 2.5, true, null, {"k": "v"}, [1]], "none": [], "object": {"a": 1},
    "inputDevice": {"keyboard": "Mac", "nothing": null},
    "inputDevice.mouse": "top-level", "flat.key": "flat", "rosetta": "not an object",
    "rosetta.enable": "top", ".lead": "lead", "trail.": "trail"
  })");
  // "-" is shown for empty strings, null, missing keys, objects, fractions and unsigned values
  // beyond int64. A whole double such as 8.0 prints as "8". Arrays join their items with ", ",
  // with nested values in compact JSON, and an empty array gives "". When the part before the dot
  // names an object, the key is looked up inside it; otherwise the whole key is read at the top
  // level.
  const struct {
    const char *key;
    const char *expected;
  } rows[] = {
      {"text", "Ubuntu"},
      {"empty", "-"},
      {"yes", "true"},
      {"no", "false"},
      {"int", "-42"},
      {"whole", "8"},
      {"fraction", "-"},
      {"huge", "-"},
      {"big", "9223372036854775807"},
      {"null", "-"},
      {"missing", "-"},
      {"list", R"(a, 1, 2.5, true, null, {"k":"v"}, [1])"},
      {"none", ""},
      {"object", "-"},
      {"inputDevice.keyboard", "Mac"},
      {"inputDevice.mouse", "-"}, // the nested object wins, and lacks the field
      {"inputDevice.nothing", "-"},
      {"flat.key", "flat"},      // no object "flat": the whole key
      {"rosetta.enable", "top"}, // "rosetta" is not an object: the whole key
      {".lead", "lead"},
      {"trail.", "trail"},
  };
  for (const auto &row : rows)
    EXPECT_EQ(formatConfigValue(row.key, object), row.expected) << row.key;
  // A document that is not an object yields "-" for any key.
  EXPECT_EQ(formatConfigValue("anything", nlohmann::json::array()), "-");
}

TEST(SectionView, TableShape) {
  const auto &table = configSectionTable();
  // Fifteen sections, each with a distinct name and at least one row.
  ASSERT_EQ(table.size(), 15u);
  std::set<std::string_view> names;
  for (const auto &s : table) {
    names.insert(s.name);
    EXPECT_FALSE(s.rows.empty()) << s.name;
  }
  EXPECT_EQ(names.size(), 15u);
  // The VM list has "ha" and "ssh", which the template list lacks; both lists keep the table
  // order.
  EXPECT_EQ(sectionArgumentHelp(Target::VM),
            "Section: general|cpu|display|sound|camera|input|startup|ha|security|schedule|"
            "auto-snapshot|rosetta|boot-disk|restore-image|ssh");
  EXPECT_EQ(sectionArgumentHelp(Target::Template),
            "Section: general|cpu|display|sound|camera|input|startup|security|schedule|"
            "auto-snapshot|rosetta|boot-disk|restore-image");
}

TEST(SectionView, SoundCardNames) {
  EXPECT_EQ(soundCardName("hda"), "HD Audio");
  EXPECT_EQ(soundCardName("usb"), "USB Audio");
  // Codes match case-sensitively, and any unknown code comes back unchanged.
  EXPECT_EQ(soundCardName("HDA"), "HDA");
  EXPECT_EQ(soundCardName("-"), "-");
}

} // namespace
