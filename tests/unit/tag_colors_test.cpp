/*
 * Checks that parseTagColor accepts the five color names in any letter case and returns their hex
 * values. Every other input, including padded names, hex codes, other languages and full-width
 * letters, must throw a ValidationError. That error's message quotes the input exactly as given
 * and lists the accepted names.
 */
#include <gtest/gtest.h>

#include "cli/command.hpp"
#include "client/tag_colors.hpp"

namespace {

TEST(TagColors, NamesInAnyCaseGiveTheirValues) {
  const struct {
    const char *name, *value;
  } rows[] = {{"red", "#FF3B30"},      {"RED", "#FF3B30"},     {"Orange", "#FF9500"},
              {"yellow", "#FFD60A"},   {"gReEn", "#34C759"},   {"lavender", "#E0C8FF"},
              {"LAVENDER", "#E0C8FF"}, {"Lavender", "#E0C8FF"}};
  for (const auto &row : rows)
    EXPECT_EQ(parseTagColor(row.name), row.value) << row.name;
}

TEST(TagColors, AnythingElseIsRefusedQuotingTheNameAsGiven) {
  for (const char *name : {" red", "red ", "", "none", "purple", "#FF3B30", "Rot", "ＲＥＤ"}) {
    try {
      parseTagColor(name);
      ADD_FAILURE() << "accepted '" << name << "'";
    } catch (const cli::ValidationError &e) {
      EXPECT_EQ(std::string(e.what()), "Unknown color '" + std::string(name) +
                                           "'. Choose one of: red, orange, yellow, green, "
                                           "lavender.");
    }
  }
}

} // namespace
