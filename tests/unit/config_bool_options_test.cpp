/*
 * Checks the yes/no word reader used by config options. normalizeBoolOptionValue maps each
 * accepted spelling to "true" or "false", and parseBoolOptionValue maps it to a bool. Both refuse
 * every other word with the same ValidationError, which quotes the input unchanged.
 */
#include <gtest/gtest.h>

#include "cli/command.hpp"
#include "commands/config/bool_options.hpp"

namespace {

TEST(BoolOptions, AcceptedWordsInAnyCase) {
  // Case is ignored, so "yEs" counts the same as "yes", and the letters Y/N and digits 1/0 are
  // accepted as well.
  for (const char *word : {"true", "YES", "On", "Y", "TRUE", "1", "yEs"}) {
    EXPECT_EQ(normalizeBoolOptionValue(word), "true") << word;
    EXPECT_TRUE(parseBoolOptionValue(word)) << word;
  }
  for (const char *word : {"false", "No", "OFF", "N", "0", "fAlSe"}) {
    EXPECT_EQ(normalizeBoolOptionValue(word), "false") << word;
    EXPECT_FALSE(parseBoolOptionValue(word)) << word;
  }
}

TEST(BoolOptions, OtherWordsAreRefusedAsTyped) {
  // Surrounding spaces, a trailing newline, prefixes such as "t" or "tru", full-width letters and
  // the empty string are all refused. The message quotes the word as typed, so "true\n" keeps its
  // newline inside the quotes.
  for (const char *word : {" true", "true ", "", "2", "t", "f", "tru", "enabled", "yes please",
                           "MAYBE", "ＹＥＳ", "true\n"}) {
    const std::string expected = std::string("Expected true or false, not '") + word + "'.";
    for (bool normalize : {true, false}) {
      try {
        // Both readers run on each word, so this fails if one of them starts accepting a word the
        // other refuses.
        normalize ? (void)normalizeBoolOptionValue(word) : (void)parseBoolOptionValue(word);
        ADD_FAILURE() << "accepted '" << word << "'";
      } catch (const cli::ValidationError &e) {
        EXPECT_EQ(e.what(), expected);
      }
    }
  }
}

} // namespace
