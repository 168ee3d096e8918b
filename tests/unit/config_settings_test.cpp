/*
 * Tests SettingsCommand, which builds a VM or template config command from a SettingsSection
 * table. Parsing fills one slot per row. form.changes turns the slots into a url::Query in table
 * order, using each row's key, words, encoder and clearing flag. Checks run either before or after
 * connecting. One probe section carries each kind of row, and a second replaces the send step so
 * it can see the final query and path. SettingValues reads slots by option name, and cpuSettings'
 * memory check is tested separately.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/parser.hpp"
#include "commands/config/settings_commands.hpp"

namespace {

// Counts calls to the secret's encoder, so tests can show when encoding is skipped; reset by the
// test that reads it.
int encodeCalls = 0;

// Every kind of row the table carries, for both targets.
const SettingsSection &probeSettings() {
  // Built once on first call; the command template is given this function, and the function
  // returns the same table each time.
  static const SettingsSection section = [] {
    SettingsSection s;
    s.word = "probe";
    s.abstract = "Probe a VM.";
    s.templateAbstract = "Probe a template.";
    s.examples = {"config probe vm1 --label x"};
    // Rows in the order the change queries follow. mode maps true to "auto" and false to "force"
    // and exists for VMs only. clear-start has no key of its own and empties start. secret passes
    // through the encoder, image is required for templates, and wipe must be the whole change.
    s.settings = {
        textOption("label", "labelKey", "A label").forTemplate("A template label"),
        integerOption("count", "countKey", "A count").value("n"),
        boolTextOption("switch", "switchKey", "A switch"),
        booleanOption("mode", "modeKey", "A mode").words("auto", "force").vmOnly(),
        textOption("start", "startKey", "A start time").cleared("clear-start"),
        flagOption("clear-start", "", "Clear the start time"),
        textOption("secret", "secretKey", "A secret")
            .encoded([](const std::string &value, const ResolvedConfig &) {
              ++encodeCalls;
              return "hash(" + value + ")";
            }),
        textOption("image", "imageKey", "An image").required(Target::Template),
        flagOption("dfu", "dfuKey", "A flag"),
        flagOption("wipe", "wipeKey", "Wipe everything").alone(),
    };
    // A VM-only check that runs before connecting, so a count of 13 is refused without any server.
    s.checks = {{SettingsCheck::Stage::BeforeConnection, Target::VM, [](const SettingValues &v) {
                   if (v.integer("count") == 13)
                     throw cli::ValidationError("unlucky");
                 }}};
    return s;
  }();
  return section;
}

using VMProbe = SettingsCommand<probeSettings, Target::VM>;
using TemplateProbe = SettingsCommand<probeSettings, Target::Template>;

template <class Probe> struct Root : cli::Command {
  static const cli::CommandConfig &configuration() {
    static const cli::CommandConfig c = cli::groupConfig("zemk", "", {cli::spec<Probe>()});
    return c;
  }
};

// Prepends "probe" because the words are parsed through the Root group. The type is checked before
// the pointer is moved out of the generic Parsed result.
template <class Probe> std::unique_ptr<Probe> parsed(std::vector<std::string> words) {
  words.insert(words.begin(), "probe");
  cli::Parsed p = cli::parse(cli::spec<Root<Probe>>(), words);
  EXPECT_NE(dynamic_cast<Probe *>(p.command.get()), nullptr);
  return std::unique_ptr<Probe>(static_cast<Probe *>(p.command.release()));
}

// The target follows the probe type. The empty ResolvedConfig reaches only the encoder, which
// ignores it.
template <class Probe> url::Query changesOf(std::vector<std::string> words) {
  Target target = std::is_same_v<Probe, VMProbe> ? Target::VM : Target::Template;
  return parsed<Probe>(std::move(words))->form.changes(probeSettings(), target, ResolvedConfig{});
}

using Items = std::vector<std::pair<std::string, std::string>>;

// Flattens a query into name/value pairs so whole queries can be compared with EXPECT_EQ.
Items items(const url::Query &q) {
  Items out;
  for (const auto &item : q)
    out.emplace_back(item.name, item.value);
  return out;
}

TEST(Settings, ChangesFollowTheTableNotTheTypedOrder) {
  // Expected items follow the table, not the typed order. "+7" becomes "7" and "On" becomes
  // "true". A repeated option keeps its last value, and "--label=" sends an empty value.
  // --clear-start wins over --start, even when --start is typed after it. An empty secret is still
  // encoded, giving "hash()".
  const struct {
    std::vector<std::string> words;
    Items expected;
  } rows[] = {
      {{"vm1"}, {}},
      {{"vm1", "--switch", "On", "--count", "+7", "--label", "a b"},
       {{"labelKey", "a b"}, {"countKey", "7"}, {"switchKey", "true"}}},
      {{"vm1", "--mode", "NO", "--label="}, {{"labelKey", ""}, {"modeKey", "force"}}},
      {{"vm1", "--mode", "y"}, {{"modeKey", "auto"}}},
      {{"vm1", "--count", "-3", "--count", "4"}, {{"countKey", "4"}}},
      {{"vm1", "--start", "08:00"}, {{"startKey", "08:00"}}},
      {{"vm1", "--clear-start", "--start", "08:00"}, {{"startKey", ""}}},
      {{"vm1", "--clear-start"}, {{"startKey", ""}}},
      {{"vm1", "--dfu", "--secret", ""}, {{"secretKey", "hash()"}, {"dfuKey", "true"}}},
  };
  for (const auto &row : rows) {
    // Only used to name the failing row.
    std::string typed;
    for (const auto &w : row.words)
      typed += w + " ";
    EXPECT_EQ(items(changesOf<VMProbe>(row.words)), row.expected) << typed;
  }
}

TEST(Settings, AnAloneFlagIsTheWholeChangeAndEncodesNothing) {
  encodeCalls = 0;
  // With --wipe, the other given options are dropped from the query.
  EXPECT_EQ(items(changesOf<VMProbe>({"vm1", "--label", "x", "--secret", "s", "--wipe"})),
            (Items{{"wipeKey", "true"}}));
  // The secret was given but never encoded, because the alone flag replaced the whole change.
  EXPECT_EQ(encodeCalls, 0);
  changesOf<VMProbe>({"vm1", "--secret", "s"});
  EXPECT_EQ(encodeCalls, 1);
}

TEST(Settings, TargetDecidesWhichOptionsExist) {
  EXPECT_EQ(items(changesOf<TemplateProbe>({"base", "--image", "seq", "--label", "x"})),
            (Items{{"labelKey", "x"}, {"imageKey", "seq"}}));
  // --mode is VM-only, so a template command does not know it at all.
  EXPECT_THROW(changesOf<TemplateProbe>({"base", "--image", "i", "--mode", "true"}),
               cli::UsageError);
  // Leaving out the required image is a usage error for a template.
  EXPECT_THROW(changesOf<TemplateProbe>({"base", "--label", "x"}), cli::UsageError);
  // For a VM, the image is optional, and giving nothing yields an empty query.
  EXPECT_EQ(items(changesOf<VMProbe>({"vm1", "--image", "seq"})), (Items{{"imageKey", "seq"}}));
  EXPECT_EQ(items(changesOf<VMProbe>({"vm1"})), Items{});
}

TEST(Settings, ReadingErrorsAreUsageErrors) {
  // Reading errors become UsageErrors that name the value and the option with its placeholder.
  // Yes/no rows add the reader's own text after a colon. A non-integer count adds nothing, and a
  // flag given "=value" is refused. --mode still shows "<true|false>" despite its custom words.
  const struct {
    std::vector<std::string> words;
    std::string message;
  } rows[] = {
      {{"vm1", "--switch", "maybe"},
       "The value 'maybe' is invalid for '--switch <true|false>': Expected true or false, not "
       "'maybe'."},
      {{"vm1", "--mode", " yes"},
       "The value ' yes' is invalid for '--mode <true|false>': Expected true or false, not ' "
       "yes'."},
      {{"vm1", "--count", "1.5"}, "The value '1.5' is invalid for '--count <n>'"},
      {{"vm1", "--dfu=true"}, "Unexpected value 'true' for '--dfu'"},
  };
  for (const auto &row : rows) {
    try {
      changesOf<VMProbe>(row.words);
      ADD_FAILURE() << row.message;
    } catch (const cli::UsageError &e) {
      EXPECT_EQ(e.message, row.message);
    }
  }
}

TEST(Settings, ConfigurationAndHelpPerTarget) {
  // The template abstract comes from templateAbstract. Examples appear only for VMs, because the
  // section lists none for templates.
  const cli::CommandConfig &vm = VMProbe::configuration();
  const cli::CommandConfig &tmpl = TemplateProbe::configuration();
  EXPECT_EQ(vm.name, "probe");
  EXPECT_EQ(vm.abstract, "Probe a VM.");
  EXPECT_EQ(tmpl.abstract, "Probe a template.");
  EXPECT_EQ(vm.examples, std::vector<std::string>{"config probe vm1 --label x"});
  EXPECT_TRUE(tmpl.examples.empty());

  // Width 200 keeps each help row on one line for the exact matches below.
  std::string vmHelp = cli::helpText(cli::spec<Root<VMProbe>>(), {"probe"}, 200);
  std::string templateHelp = cli::helpText(cli::spec<Root<TemplateProbe>>(), {"probe"}, 200);
  // The positional's help differs per target.
  EXPECT_NE(vmHelp.find("  <name>                  VM name\n"), std::string::npos) << vmHelp;
  EXPECT_NE(templateHelp.find("  <name>                  Template name\n"), std::string::npos);
  EXPECT_NE(vmHelp.find("--label <label>         A label\n"), std::string::npos);
  // forTemplate replaces the label description in template help only.
  EXPECT_NE(templateHelp.find("--label <label>         A template label\n"), std::string::npos);
  EXPECT_NE(vmHelp.find("--mode <true|false>     A mode\n"), std::string::npos);
  EXPECT_EQ(templateHelp.find("--mode"), std::string::npos);
  // The image is bracketed as optional for the VM and left unbracketed, as required, for the
  // template.
  EXPECT_NE(vmHelp.find("[--image <image>]"), std::string::npos) << vmHelp;
  EXPECT_NE(templateHelp.find("--image <image>"), std::string::npos) << templateHelp;
  EXPECT_EQ(templateHelp.find("[--image"), std::string::npos) << templateHelp; // required
  EXPECT_NE(vmHelp.find("CONNECTION OPTIONS:"), std::string::npos);
}

TEST(Settings, ChecksBeforeTheConnectionNeedNoServer) {
  // No server is given: reaching the connection would end the process.
  auto command = parsed<VMProbe>({"vm1", "--count", "13"});
  // The BeforeConnection check throws from run before any connection is made.
  EXPECT_THROW(command->run(), cli::ValidationError);
}

// A section whose `send` replaces patchVM: it sees the whole run.
url::Query sentQuery;
// Set by the send hook below; both globals are read after run returns.
cli::Path sentPath;
const SettingsSection &sendProbeSettings() {
  static const SettingsSection section = [] {
    SettingsSection s;
    s.word = "probe";
    s.settings = {textOption("label", "labelKey", "A label"), flagOption("reset", "", "Reset")};
    // send receives the whole run, and targetQuery puts the target item first, then the changes.
    // reset has no key, so it is visible in values but absent from the query.
    s.send = [](const SettingsRun &run) {
      sentQuery = targetQuery(run);
      sentPath = run.path;
      EXPECT_TRUE(run.values.given("reset"));
    };
    return s;
  }();
  return section;
}

TEST(Settings, SendSeesTheTargetQueryAndItsPath) {
  using VMSend = SettingsCommand<sendProbeSettings, Target::VM>;
  auto command =
      parsed<VMSend>({"my vm", "--reset", "--label", "x", "--server", "127.0.0.1", "--token", "t"});
  command->run();
  EXPECT_EQ(items(sentQuery), (Items{{"name", "my vm"}, {"labelKey", "x"}}));
  // The path is the command's place in the tree, "config probe".
  EXPECT_EQ(sentPath, (cli::Path{"config", "probe"}));
}

TEST(Settings, ValuesByOptionName) {
  const auto &settings = probeSettings().settings;
  // One slot per table row, indexed as in probeSettings: 0 is label, 1 is count, 5 is clear-start.
  std::vector<SettingValues::Slot> slots(settings.size());
  slots[0].value = "";    // --label typed empty
  slots[1].value = "-12"; // --count
  slots[5].isSet = true;  // --clear-start
  SettingValues values(settings, slots);
  EXPECT_TRUE(values.given("label"));
  // A value typed empty still counts as given, and reads as "" rather than nullopt.
  EXPECT_EQ(values.text("label"), std::optional<std::string>(""));
  EXPECT_EQ(values.integer("count"), std::optional<std::int64_t>(-12));
  // Text that is not a number reads as no integer.
  EXPECT_EQ(values.integer("label"), std::nullopt);
  EXPECT_TRUE(values.given("clear-start"));
  EXPECT_FALSE(values.given("switch"));
  // An unknown name is simply not given, rather than an error.
  EXPECT_FALSE(values.given("no-such-option"));
}

// The checks a section runs for a target, applied to `memory`.
bool memoryRefused(Target target, std::string memory) {
  // Slot 1 is memory, which the test below asserts first. Checks limited to another target are
  // skipped. The function returns true only when a check throws, and the message must then be the
  // 256 MB one.
  const auto &section = cpuSettings();
  std::vector<SettingValues::Slot> slots(section.settings.size());
  slots[1].value = std::move(memory);
  SettingValues values(section.settings, slots);
  try {
    for (const auto &c : section.checks)
      if (!c.only || *c.only == target)
        c.check(values);
  } catch (const cli::ValidationError &e) {
    EXPECT_STREQ(e.what(), "--memory must be at least 256 MB.");
    return true;
  }
  return false;
}

TEST(Settings, MemoryMinimumIsForVMsOnly) {
  // Guards the slot index that memoryRefused writes.
  ASSERT_EQ(cpuSettings().settings[1].option, "memory");
  EXPECT_TRUE(memoryRefused(Target::VM, "255"));
  // A negative amount is also below the minimum.
  EXPECT_TRUE(memoryRefused(Target::VM, "-1"));
  EXPECT_FALSE(memoryRefused(Target::VM, "256"));
  // Templates have no minimum, so 128 passes.
  EXPECT_FALSE(memoryRefused(Target::Template, "128"));
  // Every cpu check runs at the AfterConnection stage.
  for (const auto &c : cpuSettings().checks)
    EXPECT_EQ(c.stage, SettingsCheck::Stage::AfterConnection);
}

TEST(Settings, TemplateTwinsOfGeneralCpuDisplay) {
  EXPECT_EQ(TemplateConfigGeneral::configuration().abstract, "Edit general template settings.");
  EXPECT_EQ(TemplateConfigCpu::configuration().abstract,
            "Edit CPU and memory settings for a template.");
  EXPECT_EQ(TemplateConfigDisplay::configuration().abstract,
            "Edit display settings for a template.");
  EXPECT_EQ(TemplateConfigDisplay::configuration().examples,
            std::vector<std::string>{
                "template config display \"Ubuntu base\" --width 1920 --height 1080"});

  std::string display = cli::helpText(cli::spec<Root<TemplateConfigDisplay>>(), {"display"}, 200);
  // The template display help has no --auto option.
  EXPECT_EQ(display.find("--auto"), std::string::npos);
  EXPECT_NE(display.find("--ppi <ppi>             Display PPI\n"), std::string::npos) << display;
  std::string general = cli::helpText(cli::spec<Root<TemplateConfigGeneral>>(), {"general"}, 200);
  // General help pieces use the template wording, including the name description.
  for (const char *piece : {"Rename the template", "Template description",
                            "Distro/version (e.g. Ubuntu, Debian, Sequoia)\n", "Template name"})
    EXPECT_NE(general.find(piece), std::string::npos) << piece;
}

} // namespace
