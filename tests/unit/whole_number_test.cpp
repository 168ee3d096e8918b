// Whole numbers typed as text: an optional sign and digits, nothing else.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "client/text/whole_number.hpp"

namespace {

// Checks that parseWholeNumber accepts at most one sign followed by decimal digits, returning
// nullopt for anything else, including values out of int64_t range.
TEST(WholeNumber, SignThenDigitsOnly) {
  const struct {
    std::string in;
    // An empty optional marks a rejected input; "9223372036854775808" is INT64_MAX plus one, so it
    // overflows, while the same digits with a minus sign give INT64_MIN.
    std::optional<int64_t> out;
  } rows[] = {
      {"5", 5},
      {"+5", 5},
      {"-5", -5},
      {"007", 7},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"+-5", std::nullopt},
      {"-+5", std::nullopt},
      {"++5", std::nullopt},
      {"--5", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"5.0", std::nullopt},
      {"1e3", std::nullopt},
      {"0x10", std::nullopt},
      {"٣", std::nullopt},
  };
  // Quoting the input in the failure message keeps stray spaces visible.
  for (const auto &r : rows)
    EXPECT_EQ(text::parseWholeNumber(r.in), r.out) << "'" << r.in << "'";
}

} // namespace
