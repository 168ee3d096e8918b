/*
 * Tests two shell helpers against tables of exact expected output. connectionWords turns a remote
 * ResolvedConfig into command-line words. maskToken hides a token inside a message.
 */
#include <gtest/gtest.h>

#include "shell/shell.hpp"

namespace {

using Words = std::vector<std::string>;

TEST(Shell, ConnectionWords) {
  ResolvedConfig config;
  config.host = "mac.local";
  config.port = 8443;
  config.token = "-tok";
  config.isRemote = true;
  // The token stays joined to its option by "=", so a value that starts with "-", such as "-tok",
  // remains inside the same word.
  EXPECT_EQ(shell::connectionWords(config),
            (Words{"--server=mac.local", "--port=8443", "--token=-tok"}));
  // Setting secure and trustCertificate appends "--secure" and then "--trust-certificate" after
  // the three connection words.
  config.secure = true;
  config.trustCertificate = true;
  EXPECT_EQ(shell::connectionWords(config),
            (Words{"--server=mac.local", "--port=8443", "--token=-tok", "--secure",
                   "--trust-certificate"}));
}

TEST(Shell, MaskToken) {
  // Per these rows, only standalone occurrences are replaced with "***". "s3crets3cret", "aa" and
  // "stat" are left as they are, "--server=a" is untouched, and an empty token changes nothing.
  const std::vector<std::tuple<std::string, std::string, std::string>> rows = {
      {"Unexpected argument '--token=s3cret'", "s3cret", "Unexpected argument '--token=***'"},
      {"Unexpected argument '--token=a'", "a", "Unexpected argument '--token=***'"},
      {"s3crets3cret and s3cret", "s3cret", "s3crets3cret and ***"},
      {"Unknown subcommand 'a'", "a", "Unknown subcommand '***'"},
      {"s3cret", "s3cret", "***"},
      {"(s3cret), s3cret:x", "s3cret", "(***), ***:x"},
      {"Unknown subcommand 'stat'", "a", "Unknown subcommand 'stat'"},
      {"--token=aa --server=a", "a", "--token=aa --server=a"},
      {"a * b", "*", "a *** b"}, // the mask itself is never masked again
      {"nothing here", "s3cret", "nothing here"},
      {"an empty token masks nothing", "", "an empty token masks nothing"},
  };
  for (const auto &[message, token, masked] : rows) {
    SCOPED_TRACE(message);
    EXPECT_EQ(shell::maskToken(message, token), masked);
  }
}

} // namespace
