/*
 * Checks url::encodeQueryComponent and url::build. build joins scheme, host, port, path and query
 * items into a URL, and returns nothing when the port or host cannot form one. url::addIfGiven
 * fills a query only from optionals that hold a value.
 */
#include <gtest/gtest.h>

#include "client/net/url.hpp"

namespace {

// Unreserved characters, sub-delimiters, ':', '@', '/' and '?' are kept. Everything else is
// percent-encoded byte by byte, so a space becomes %20, not '+'. Keys use the same encoding as
// values.
TEST(URL, QueryItemsAreEncodedKeepingPlusAndSubDelimiters) {
  const struct {
    const char *value;
    const char *encoded;
  } rows[] = {
      {"VM1,VM2", "VM1,VM2"},
      {"a b", "a%20b"},
      {"a+b", "a+b"},
      {"x&y=z", "x%26y%3Dz"},
      {"#1", "%231"},
      {"100%", "100%25"},
      {"é", "%C3%A9"},
      {"日本", "%E6%97%A5%E6%9C%AC"},
      {"-._~!$'()*+,;:@/?", "-._~!$'()*+,;:@/?"},
      {"\"<>[]\\^`{|}", "%22%3C%3E%5B%5D%5C%5E%60%7B%7C%7D"},
      {"tab\there\n", "tab%09here%0A"},
      {"", ""},
  };
  for (const auto &row : rows) {
    EXPECT_EQ(url::encodeQueryComponent(row.value), row.encoded) << row.value;
    EXPECT_EQ(url::build("http", "h", 1, "/p", {{row.value, row.value}}),
              std::string("http://h:1/p?") + row.encoded + "=" + row.encoded);
  }
}

// Items keep their order and duplicates. In the path, a space, '?', '#' and '%' are encoded, but
// '/' is not.
TEST(URL, BuildsSchemeHostPortPathAndOrderedItems) {
  EXPECT_EQ(url::build("https", "mac.local", 49152, "/vm/start", {{"name", "a+b,c d"}}),
            "https://mac.local:49152/vm/start?name=a+b,c%20d");
  EXPECT_EQ(url::build("http", "10.0.0.2", 0, "/vm/all"), "http://10.0.0.2:0/vm/all");
  EXPECT_EQ(url::build("http", "h", 1, "/q", {{"b", "2"}, {"a", "1"}, {"b", "3"}}),
            "http://h:1/q?b=2&a=1&b=3");
  EXPECT_EQ(url::build("http", "h", 65535, "/x"), "http://h:65535/x");
  EXPECT_EQ(url::build("http", "h", 1, "/ws/logs/my vm?#%"), "http://h:1/ws/logs/my%20vm%3F%23%25");
}

TEST(URL, IPv6HostsAreBracketed) {
  EXPECT_EQ(url::build("http", "::1", 8, "/a"), "http://[::1]:8/a");
  EXPECT_EQ(url::build("http", "[fe80::1]", 8, "/a"), "http://[fe80::1]:8/a");
  // The zone's '%' is encoded as %25 inside the brackets.
  EXPECT_EQ(url::build("http", "fe80::1%eth0", 8, "/a"), "http://[fe80::1%25eth0]:8/a");
  EXPECT_EQ(url::build("http", "::ffff:1.2.3.4", 8, "/a"), "http://[::ffff:1.2.3.4]:8/a");
}

// Ports outside 0 to 65535 are refused. Hosts containing a scheme, path, query, fragment, user,
// port, space or newline, or empty or unbalanced brackets, are refused too. Letters outside ASCII
// are accepted.
TEST(URL, CannotBeBuiltForNegativePortsOrImpossibleHosts) {
  EXPECT_FALSE(url::build("http", "h", -1, "/a"));
  EXPECT_FALSE(url::build("http", "h", 65536, "/a"));
  for (const char *host : {"", "a b", "http://mac", "mac/x", "mac?x", "mac#x", "user@mac",
                           "mac:8080", "[]", "[::1", "::1%", "a\nb"})
    EXPECT_FALSE(url::build("http", host, 1, "/a")) << host;
  EXPECT_TRUE(url::build("http", "mac-studio.local", 1, "/a"));
  EXPECT_TRUE(url::build("http", "bücher.example", 1, "/a"));
}

TEST(URL, OptionsThatWereNotGivenAreNotSent) {
  url::Query q;
  url::addIfGiven(q, "a", std::optional<std::string>("x y"));
  url::addIfGiven(q, "b", std::optional<std::string>());
  url::addIfGiven(q, "c", std::optional<bool>(false));
  url::addIfGiven(q, "d", std::optional<int>(-4));
  url::addIfGiven(q, "e", std::optional<long>());
  EXPECT_EQ(url::build("http", "h", 1, "/p", q), "http://h:1/p?a=x%20y&c=false&d=-4");
}

} // namespace
