#pragma once
// Settings commands: `config general`, `config cpu`, … and their template twins
// `template config general`, … are one mechanism driven by declarations.
//
// A `SettingsSection` declares one settings command for both targets: its word, abstracts,
// examples, and an ordered table of `Setting` rows. A row ties an option to the query key it
// sends and says how the typed value is read (text, whole number, true/false text, Boolean
// mapped to words, flag), what it sends and when (always when typed; flags send a fixed
// value; `clearedBy` sends the key empty when a clear flag is set; `alone` makes a flag the
// only change; `encode` turns the value into what travels, e.g. a hash or a secret), its
// help and value name per target, and whether it exists for one target only. Checks run
// before or after the connection is resolved, and `send` replaces the default `patchVM`
// where a command does more (a second request, help when nothing is given).
//
// `SettingsCommand<section, target>` is the command type the parser instantiates. Running
// it: checks before the connection; the connection (templates: the token's permission);
// checks after it; the change list built in row order (never the typed order); then `send`
// or `patchVM` with the target's key ("name" or "template") first.
//
// A section with a `path` of its own is a device command (see device_group.hpp): the target
// item and its change list, the device identifier first (a required row), go to that path as
// an action request, or, with `show`, as a list request printed in --format (`tableList` for
// the column tables). Either may carry no change at all, and `urlFailure` says how a URL that
// cannot be built is reported.
//
// A new settings command is a function returning its section, one `using` per target in
// settings_commands.hpp, and a `twin` line in the registry of config.cpp (or in its device
// group). A `send` that posts elsewhere
// (a device action) builds its query with `targetQuery`; one that shows the command's help
// throws `cli::HelpRequest{run.path}`.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.hpp"
#include "cli/parser.hpp"
#include "client/change_helpers.hpp"
#include "client/net/connection.hpp"
#include "client/net/url.hpp"
#include "commands/config/target.hpp"

enum class SettingKind {
  Text,     // sent as typed
  Integer,  // the parser's whole-number reading, sent in decimal
  BoolText, // normalizeBoolOptionValue: "true" or "false"
  Boolean,  // parseBoolOptionValue, sent as `trueWord` / `falseWord`
  Flag,     // no value; when set sends `key` = `flagValue` (nothing when `key` is empty)
};

struct Setting {
  std::string option; // kebab case, without dashes
  std::string key;    // query key; empty: the row sends nothing itself
  SettingKind kind = SettingKind::Text;
  std::string help;
  std::string templateHelp; // empty: `help`
  std::string valueName;    // empty: "true|false" for true/false kinds, else the option name
  std::optional<Target> only;
  bool isRequired = false;
  std::optional<Target> requiredOnlyFor; // with isRequired: required for this target alone
  std::string trueWord = "true", falseWord = "false";
  std::string flagValue = "true";
  std::string clearedBy; // a flag option: when set, this key goes out with an empty value
  bool isAlone = false;  // a flag that, when set, is the whole change list
  // The text that travels, made from the stored value when the change list is built.
  std::function<std::string(const std::string &value, const ResolvedConfig &config)> encode;

  // Modifiers for the rows of a table.
  Setting &value(std::string name);       // the value name shown in help
  Setting &forTemplate(std::string help); // the help of the template command
  Setting &vmOnly();                      // an option of the VM command only
  // The parser refuses the command without it (for `forTarget` alone, when given).
  Setting &required(std::optional<Target> forTarget = std::nullopt);
  Setting &words(std::string whenTrue, std::string whenFalse); // Boolean: what travels
  Setting &sends(std::string text);                            // Flag: what travels when set
  Setting &cleared(std::string flagOption);                    // sent empty when that flag is set
  Setting &alone();                     // Flag: when set, the only change sent
  Setting &encoded(decltype(encode) f); // what travels, made from the typed value

  bool appliesTo(Target target) const { return !only || *only == target; }
  bool requiredFor(Target target) const {
    return isRequired && (!requiredOnlyFor || *requiredOnlyFor == target);
  }
};

// Rows of each kind: option, query key, help.
Setting textOption(std::string option, std::string key, std::string help);
Setting integerOption(std::string option, std::string key, std::string help);
Setting boolTextOption(std::string option, std::string key, std::string help);
Setting booleanOption(std::string option, std::string key, std::string help);
Setting flagOption(std::string option, std::string key, std::string help);

// The typed values of one run, by option name.
class SettingValues {
public:
  struct Slot {
    std::optional<std::string> value; // as stored: canonical text ("true", "42", as typed)
    bool isSet = false;               // flags
  };

  SettingValues(const std::vector<Setting> &settings, const std::vector<Slot> &slots)
      : settings_(settings), slots_(slots) {}

  // Typed (an option, even with an empty value) or set (a flag).
  bool given(std::string_view option) const;
  std::optional<std::string> text(std::string_view option) const;
  std::optional<std::int64_t> integer(std::string_view option) const;

private:
  const Slot *find(std::string_view option) const;
  const std::vector<Setting> &settings_;
  const std::vector<Slot> &slots_;
};

struct SettingsCheck {
  enum class Stage { BeforeConnection, AfterConnection };
  Stage stage = Stage::AfterConnection;
  std::optional<Target> only;
  std::function<void(const SettingValues &)> check; // throws cli::ValidationError
};

// What a run has gathered by the time its change list is ready.
struct SettingsRun {
  Target target;
  const std::string &name;
  const ResolvedConfig &config;
  const url::Query &changes;
  const SettingValues &values;
  cli::Path path; // the command's own path, for its help
};

// How a command reports a URL that cannot be built: the validation error "Failed to
// construct API URL" (status 64), or "❌ Failed to construct API URL" on standard output and
// status 1.
enum class URLFailure { Throw, PrintAndExit };

// Sends the GET of a list command and prints its answer in `format`.
using ListShow =
    std::function<void(const std::string &url, const std::string &token, std::string_view format)>;

// A list through printListResponse: the reply's array under `key`, its rows by `printRows`.
ListShow tableList(std::string key, RowPrinter printRows);

struct SettingsSection {
  std::string word;   // command word: "general"
  std::string parent; // the group word of a nested command: "disk" for `config disk add`
  std::string abstract, templateAbstract;
  std::string discussion, templateDiscussion;
  std::vector<std::string> examples, templateExamples; // without the program name
  std::vector<Setting> settings;
  std::vector<SettingsCheck> checks;
  // A request of its own instead of the patch, with the target item and the change list
  // (which may be empty): an action printed by printActionResult, or, with `show`, a list
  // command that also carries --format.
  std::string path;
  ListShow show;
  URLFailure urlFailure = URLFailure::Throw;     // of `path`
  std::function<void(const SettingsRun &)> send; // empty: patchVM (or `path`)
};

// The target item (`name` or `template` = the typed name) followed by the changes: the query
// of a `send` that posts to a path of its own.
url::Query targetQuery(const SettingsRun &run);

// The command configuration of `section` for `target`.
cli::CommandConfig settingsConfiguration(const SettingsSection &section, Target target);

// The fields and the body every settings command shares.
class SettingsForm {
public:
  void declare(cli::Options &o, const SettingsSection &section, Target target);
  void run(const SettingsSection &section, Target target);

  // The change list of the typed values, in row order.
  url::Query changes(const SettingsSection &section, Target target,
                     const ResolvedConfig &config) const;

private:
  RemoteOptions remote_;
  OutputOptions output_; // list commands only
  std::string name_;
  std::vector<SettingValues::Slot> slots_; // one per row of the section, sized before binding
};

template <const SettingsSection &(*Section)(), Target T> struct SettingsCommand : cli::Command {
  static const cli::CommandConfig &configuration() {
    static const cli::CommandConfig config = settingsConfiguration(Section(), T);
    return config;
  }
  void declare(cli::Options &o) override { form.declare(o, Section(), T); }
  void run() override { form.run(Section(), T); }

  SettingsForm form;
};
