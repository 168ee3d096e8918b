#include <gtest/gtest.h>

#include "client/text.hpp"

namespace {

TEST(Text, GraphemesAndLossyDecoding) {
  EXPECT_EQ(text::graphemeCount(""), 0u);
  EXPECT_EQ(text::graphemeCount("abc"), 3u);
  EXPECT_EQ(text::graphemeCount("e\xCC\x81"), 1u);          // e + combining acute
  EXPECT_EQ(text::graphemeCount("👨‍👩‍👧"), 1u); // ZWJ family
  EXPECT_EQ(text::utf8Lossy("ok"), "ok");
  EXPECT_EQ(text::utf8Lossy("a\xFF"
                            "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(text::utf8Lossy(std::string("a\0b", 3)), std::string("a\0b", 3));
}

} // namespace
