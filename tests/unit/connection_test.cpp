/*
 * Tests parseBoolText, which reads yes/no words with the same spellings and error text as the
 * config options. It also tests decodeZemkConfig, which reads a profiles document into an optional
 * config whose profiles leave unset fields empty. A wrong JSON type anywhere fails the whole
 * decode.
 */
#include <gtest/gtest.h>

#include "cli/command.hpp"
#include "client/net/connection.hpp"

namespace {

TEST(ParseBoolText, AcceptsTheWordsInAnyCase) {
  const struct {
    const char *text;
    bool value;
  } rows[] = {{"true", true},   {"YES", true}, {"y", true},  {"On", true},   {"1", true},
              {"false", false}, {"No", false}, {"N", false}, {"Off", false}, {"0", false}};
  for (const auto &row : rows)
    EXPECT_EQ(parseBoolText(row.text), row.value) << row.text;
}

TEST(ParseBoolText, RefusesEverythingElseQuotingTheTextAsGiven) {
  // Surrounding spaces, extra letters and other words are refused, and the message quotes the text
  // exactly.
  for (const char *text : {"maybe", "", " true", "TRUE ", "2", "yess", "Enabled"}) {
    try {
      parseBoolText(text);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const cli::ValidationError &e) {
      EXPECT_EQ(std::string(e.what()), "Expected true or false, not '" + std::string(text) + "'.");
    }
  }
}

TEST(ZemkConfig, DecodesProfilesKeepingMissingKeysMissing) {
  // Unknown keys such as "extra" and the top-level "other" are ignored.
  auto config = decodeZemkConfig(R"({"profiles":{
      "studio":{"server":"mac.local","port":50000,"token":"t","secure":true,"trustCertificate":false,
                "extra":[1,2]},
      "bare":{},
      "nulls":{"server":null,"port":null}},
    "other":1})");
  ASSERT_TRUE(config);
  ASSERT_EQ(config->profiles.size(), 3u);
  const ProfileConfig &s = config->profiles.at("studio");
  EXPECT_EQ(s.server, "mac.local");
  EXPECT_EQ(s.port, 50000);
  EXPECT_EQ(s.token, "t");
  EXPECT_EQ(s.secure, true);
  EXPECT_EQ(s.trustCertificate, false);
  for (const char *name : {"bare", "nulls"}) {
    const ProfileConfig &p = config->profiles.at(name);
    // Both an empty profile and null values leave every field unset.
    EXPECT_FALSE(p.server || p.port || p.token || p.secure || p.trustCertificate) << name;
  }
  // A negative port decodes as given.
  EXPECT_EQ(decodeZemkConfig(R"({"profiles":{"neg":{"port":-1}}})")->profiles.at("neg").port, -1);
}

TEST(ZemkConfig, RefusesOtherShapes) {
  // Refused: empty text, a root that is not an object, no "profiles", profiles or a profile that
  // is not an object, a port given as a string, a fraction or beyond int range, wrong types for
  // secure, server or token, and text after the JSON.
  for (const char *text :
       {"", "[]", "{}", R"({"profiles":[]})", R"({"profiles":{"a":1}})",
        R"({"profiles":{"a":{"port":"49152"}}})", R"({"profiles":{"a":{"port":1.5}}})",
        R"({"profiles":{"a":{"port":18446744073709551615}}})", R"({"profiles":{"a":{"secure":1}}})",
        R"({"profiles":{"a":{"server":5}}})", R"({"profiles":{"a":{"token":true}}})",
        R"({"profiles":{}} trailing)"})
    EXPECT_FALSE(decodeZemkConfig(text)) << text;
  // An empty profiles object is accepted, unlike "{}" with no profiles at all.
  EXPECT_TRUE(decodeZemkConfig(R"({"profiles":{}})"));
}

} // namespace
