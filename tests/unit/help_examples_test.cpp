/*
 * Checks three parts of the help output. wrapExampleLine indents a command by two spaces and
 * breaks it with a trailing backslash and six-space continuation lines. helpWidth derives the
 * width from COLUMNS, and buildHelpWithExamples returns help text only for argument lists that ask
 * for help.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "app/help_examples.hpp"

namespace {

TEST(HelpExamples, WrapsAtTheWidth) {
  // A line is broken where the next token would pass the width, and each continuation starts with
  // six spaces.
  EXPECT_EQ(
      wrapExampleLine(
          "zemk create ubuntu-dev --os linux --image ubuntu --cpu 4 --memory 8192 --disk 64", 40),
      "  zemk create ubuntu-dev --os linux \\\n"
      "      --image ubuntu --cpu 4 \\\n"
      "      --memory 8192 --disk 64");
  EXPECT_EQ(wrapExampleLine("zemk template config general \"Ubuntu base\" --descr \"Build "
                            "server\" --fullscreen false",
                            80),
            "  zemk template config general \"Ubuntu base\" --descr \"Build server\" \\\n"
            "      --fullscreen false");
  EXPECT_EQ(wrapExampleLine("zemk list", 80), "  zemk list");
  // A token longer than the width is placed whole.
  EXPECT_EQ(wrapExampleLine("zemk averyveryverylongword", 10),
            "  zemk \\\n      averyveryverylongword");
  // Width counts user-perceived characters, not bytes.
  EXPECT_EQ(wrapExampleLine("zemk start 🇸🇪🇸🇪🇸🇪", 20), "  zemk start 🇸🇪🇸🇪🇸🇪");
}

TEST(HelpExamples, WidthFromColumns) {
  // The tests run without a terminal on stdout.
  struct Row {
    const char *columns;
    int width;
  } rows[] = {{"20", 80},
              {"abc", 80},
              {"+100", 100},
              {"21", 21},
              {"", 80},
              {" 90", 80},
              {"99999999999999999999", 80}, // past the 64-bit range
              {"3000000000", INT_MAX},      // wider than any line: nothing wraps
              {"9223372036854775807", INT_MAX},
              {"-50", 80}};
  for (const auto &r : rows) {
    setenv("COLUMNS", r.columns, 1);
    EXPECT_EQ(helpWidth(), r.width) << r.columns;
  }
  unsetenv("COLUMNS");
  EXPECT_EQ(helpWidth(), 80);
}

TEST(HelpExamples, HookAnswersOnlyForHelpWithExamples) {
  // COLUMNS is unset so the help text does not depend on the value the row loop left behind.
  unsetenv("COLUMNS");
  EXPECT_FALSE(buildHelpWithExamples({}));
  // After "--" the "-h" is an argument, not a help flag.
  EXPECT_FALSE(buildHelpWithExamples({"list", "--", "-h"}));
  EXPECT_FALSE(buildHelpWithExamples({"help", "nosuchcommand"}));
  auto root = buildHelpWithExamples({"help"});
  ASSERT_TRUE(root);
  // Every form of help request, including one naming an unknown command or following global
  // options, gives the same root text.
  EXPECT_EQ(buildHelpWithExamples({"--help"}), root);
  EXPECT_EQ(buildHelpWithExamples({"-h"}), root);
  EXPECT_EQ(buildHelpWithExamples({"nosuchcommand", "--help"}), root);
  EXPECT_EQ(buildHelpWithExamples({"--format", "json", "list", "--help"}), root);
  EXPECT_NE(root->find("\n\nEXAMPLES:\n  zemk list --server"), std::string::npos);
  // The root text ends with its last example line; 29 is that line's length including the newline.
  EXPECT_EQ(root->substr(root->size() - 29), "  zemk config startup --help\n");
}

} // namespace
