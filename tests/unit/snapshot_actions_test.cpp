/*
 * Builds one action spec that uses every kind of field and registers it as the only subcommand of
 * a root group. It then checks what a parsed command would send. parsed drives cli::parse on typed
 * words, and queryOf turns the resulting form into ordered name/value pairs. The first test
 * compares those pairs, and the second checks the exactly-one rule and a redirecting flag.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/parser.hpp"
#include "commands/action_spec.hpp"

namespace {

// Every kind of field the action tables carry.
const ActionSpec &probeAction(int) {
  // Built once on first call, so the returned reference stays valid for the rest of the program.
  static const ActionSpec spec =
      action("probe", "Probe an action.", "/probe",
             {argument("name", "nameKey", "A name"), fixedItem("fixedKey", ""),
              argument("extra", "extraKey", "An optional argument").optional().ifGiven(),
              option("always", "alwaysKey", "Sent always"),
              option("given", "givenKey", "Sent when given").ifGiven(),
              option("filled", "filledKey", "Sent when not empty").ifNotEmpty(),
              option("shout", "shoutKey", "Encoded").ifGiven().encoded([](std::string_view t) {
                return std::string(t) + "!";
              }),
              flag("on", "onKey", "Sends true when set"),
              flag("keep", "keepKey", "Sends false when set, true when not").sends("false", "true"),
              flag("quiet", "", "Sends nothing"),
              flag("elsewhere", "", "Another path").redirects("/probe/elsewhere")})
          .exactlyOne("extra", "quiet", "Give an extra or --quiet.");
  return spec;
}

using Probe = ActionCommand<probeAction, 0>;

struct Root : cli::Command {
  static const cli::CommandConfig &configuration() {
    static const cli::CommandConfig c = cli::groupConfig("zemk", "", {cli::spec<Probe>()});
    return c;
  }
};

// Prepends "probe" so the root group routes the words to the Probe subcommand. The static_cast
// relies on parse producing that command for this word, and the returned pointer takes over
// ownership.
std::unique_ptr<Probe> parsed(std::vector<std::string> words) {
  words.insert(words.begin(), "probe");
  cli::Parsed p = cli::parse(cli::spec<Root>(), words);
  return std::unique_ptr<Probe>(static_cast<Probe *>(p.command.release()));
}

using Items = std::vector<std::pair<std::string, std::string>>;

Items queryOf(std::vector<std::string> words) {
  Items out;
  for (const auto &item : parsed(std::move(words))->form.query(Probe::spec()))
    out.emplace_back(item.name, item.value);
  return out;
}

// In every row fixedKey is sent empty and alwaysKey is sent even when not typed. keepKey is "true"
// unless --keep is set, and quiet and elsewhere never add an item.
TEST(SnapshotActions, ItemsFollowTheFieldsNotTheTypedOrder) {
  const struct {
    std::vector<std::string> words;
    Items expected;
  } rows[] = {
      {{"n", "--quiet"},
       {{"nameKey", "n"}, {"fixedKey", ""}, {"alwaysKey", ""}, {"keepKey", "true"}}},
      {{"n", "x"},
       {{"nameKey", "n"},
        {"fixedKey", ""},
        {"extraKey", "x"},
        {"alwaysKey", ""},
        {"keepKey", "true"}}},
      {{"n", "", "--keep", "--on", "--filled", "", "--given", ""},
       {{"nameKey", "n"},
        {"fixedKey", ""},
        {"extraKey", ""},
        {"alwaysKey", ""},
        {"givenKey", ""},
        {"onKey", "true"},
        {"keepKey", "false"}}},
      {{"n", "--quiet", "--shout", "hi", "--filled", "f", "--always", "a"},
       {{"nameKey", "n"},
        {"fixedKey", ""},
        {"alwaysKey", "a"},
        {"filledKey", "f"},
        {"shoutKey", "hi!"},
        {"keepKey", "true"}}},
  };
  // Row three types "--keep" before "--on", yet onKey comes first, as in the field list. Its empty
  // extra is sent because it was given, while the empty --filled is dropped. Row four encodes "hi"
  // to "hi!" and still places alwaysKey right after fixedKey.
  for (const auto &row : rows)
    EXPECT_EQ(queryOf(row.words), row.expected) << row.words.size();
}

TEST(SnapshotActions, ExactlyOneIsCheckedWhileParsingAndAFlagCanRedirect) {
  // Neither an extra nor --quiet, and then both together, break the exactlyOne rule, so parsing
  // throws. An empty extra, as in the previous test, counts as given.
  EXPECT_THROW(parsed({"n"}), cli::UsageError);
  EXPECT_THROW(parsed({"n", "x", "--quiet"}), cli::UsageError);
  EXPECT_EQ(parsed({"n", "--quiet"})->form.path(Probe::spec()), "/probe");
  // Without --elsewhere the form keeps the action's own path; with it, the flag's redirect target
  // replaces the path.
  EXPECT_EQ(parsed({"n", "--quiet", "--elsewhere"})->form.path(Probe::spec()), "/probe/elsewhere");
}

} // namespace
