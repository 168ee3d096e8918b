/*
 * Builds settings commands from SettingsSection descriptions. Each Setting is made by a builder
 * and refined with chained setters. declare binds every applicable setting to the slot with the
 * same index in slots_, so it must run before changes or run. run applies the pre-connection
 * checks, resolves the target, applies the post-connection checks and builds the query with
 * changes. It then hands the request to the section's own sender, to a request at its path, or to
 * patchVM.
 */
#include "commands/config/settings.hpp"

#include <algorithm>

#include "client/change_helpers.hpp"
#include "client/net/performers.hpp"
#include "commands/config/bool_options.hpp"

namespace {

Setting row(std::string option, std::string key, SettingKind kind, std::string help) {
  Setting s;
  s.option = std::move(option);
  s.key = std::move(key);
  s.kind = kind;
  s.help = std::move(help);
  return s;
}

// Template help is used only when it is set; otherwise both targets share the same text.
const std::string &helpFor(const Setting &s, Target target) {
  return target == Target::Template && !s.templateHelp.empty() ? s.templateHelp : s.help;
}

// An explicit value name wins; both boolean kinds show "true|false"; any other kind shows none.
std::string valueNameOf(const Setting &s) {
  if (!s.valueName.empty())
    return s.valueName;
  if (s.kind == SettingKind::BoolText || s.kind == SettingKind::Boolean)
    return "true|false";
  return {};
}

// A check runs when its stage matches and it is either unrestricted or restricted to this target.
void runChecks(const SettingsSection &section, Target target, SettingsCheck::Stage stage,
               const SettingValues &values) {
  for (const auto &c : section.checks)
    if (c.stage == stage && (!c.only || *c.only == target))
      c.check(values);
}

} // namespace

Setting &Setting::value(std::string name) {
  valueName = std::move(name);
  return *this;
}
Setting &Setting::forTemplate(std::string text) {
  templateHelp = std::move(text);
  return *this;
}
Setting &Setting::vmOnly() {
  only = Target::VM;
  return *this;
}
// With no argument the setting is required for every target.
Setting &Setting::required(std::optional<Target> forTarget) {
  isRequired = true;
  requiredOnlyFor = forTarget;
  return *this;
}
Setting &Setting::words(std::string whenTrue, std::string whenFalse) {
  trueWord = std::move(whenTrue);
  falseWord = std::move(whenFalse);
  return *this;
}
Setting &Setting::sends(std::string text) {
  flagValue = std::move(text);
  return *this;
}
Setting &Setting::cleared(std::string flagOption) {
  clearedBy = std::move(flagOption);
  return *this;
}
Setting &Setting::alone() {
  isAlone = true;
  return *this;
}
// The encoder is applied only to typed values in changes(), never to cleared entries or flags.
Setting &Setting::encoded(decltype(encode) f) {
  encode = std::move(f);
  return *this;
}

Setting textOption(std::string option, std::string key, std::string help) {
  return row(std::move(option), std::move(key), SettingKind::Text, std::move(help));
}
Setting integerOption(std::string option, std::string key, std::string help) {
  return row(std::move(option), std::move(key), SettingKind::Integer, std::move(help));
}
Setting boolTextOption(std::string option, std::string key, std::string help) {
  return row(std::move(option), std::move(key), SettingKind::BoolText, std::move(help));
}
Setting booleanOption(std::string option, std::string key, std::string help) {
  return row(std::move(option), std::move(key), SettingKind::Boolean, std::move(help));
}
Setting flagOption(std::string option, std::string key, std::string help) {
  return row(std::move(option), std::move(key), SettingKind::Flag, std::move(help));
}

// Walks the shorter of the two vectors, and the first setting with a matching option wins. Returns
// nullptr for an unknown option.
const SettingValues::Slot *SettingValues::find(std::string_view option) const {
  for (size_t i = 0; i < settings_.size() && i < slots_.size(); ++i)
    if (settings_[i].option == option)
      return &slots_[i];
  return nullptr;
}

// Counts both a typed value and a set flag.
bool SettingValues::given(std::string_view option) const {
  const Slot *slot = find(option);
  return slot && (slot->value || slot->isSet);
}

std::optional<std::string> SettingValues::text(std::string_view option) const {
  const Slot *slot = find(option);
  return slot ? slot->value : std::nullopt;
}

// Text that does not convert gives nullopt instead of throwing.
std::optional<std::int64_t> SettingValues::integer(std::string_view option) const {
  auto value = text(option);
  if (!value)
    return std::nullopt;
  std::int64_t n = 0;
  try {
    cli::convert(*value, n);
  } catch (const cli::BadValue &) {
    return std::nullopt;
  }
  return n;
}

ListShow tableList(std::string key, RowPrinter printRows) {
  return [key = std::move(key), printRows = std::move(printRows)](
             const std::string &url, const std::string &token, std::string_view format) {
    showListResponse(url, token, format, key, printRows);
  };
}

// The name comes first under the target's key, then the changes in order. For example, name
// "ubuntu" with changes {mode, File} gives [(key, ubuntu), (mode, File)].
url::Query targetQuery(const SettingsRun &run) {
  url::Query query{{std::string(traits(run.target).key), run.name}};
  query.insert(query.end(), run.changes.begin(), run.changes.end());
  return query;
}

// Only the abstract falls back to the VM text; template examples and discussion are used as they
// are, even when empty.
cli::CommandConfig settingsConfiguration(const SettingsSection &section, Target target) {
  const bool vm = target == Target::VM;
  return cli::commandConfig(section.word,
                            vm || section.templateAbstract.empty() ? section.abstract
                                                                   : section.templateAbstract,
                            vm ? section.examples : section.templateExamples,
                            vm ? section.discussion : section.templateDiscussion);
}

void SettingsForm::declare(cli::Options &o, const SettingsSection &section, Target target) {
  remote_.declare(o);
  if (section.show)
    output_.declare(o);
  o.argument(name_, "name", std::string(traits(target).nameHelp));
  // Bound by reference below: sized once, never grown afterwards.
  slots_.assign(section.settings.size(), {});
  // A setting that does not apply keeps an empty slot, so the slot indexes stay aligned with
  // section.settings.
  for (size_t i = 0; i < section.settings.size(); ++i) {
    const Setting &s = section.settings[i];
    if (!s.appliesTo(target))
      continue;
    SettingValues::Slot &slot = slots_[i];
    const std::string &help = helpFor(s, target);
    cli::Arg *arg = nullptr;
    switch (s.kind) {
    case SettingKind::Text:
      arg = &o.option(slot.value, s.option, help, valueNameOf(s));
      break;
    case SettingKind::Integer:
      // The typed text is converted and stored as its decimal form, so "0042" is kept as "42".
      // Text that does not convert makes convert throw during parsing.
      arg = &o.option(slot.value, s.option, help, valueNameOf(s), [](const std::string &typed) {
        std::int64_t n = 0;
        cli::convert(typed, n);
        return std::to_string(n);
      });
      break;
    case SettingKind::BoolText:
      arg = &o.option(slot.value, s.option, help, valueNameOf(s), normalizeBoolOptionValue);
      break;
    case SettingKind::Boolean:
      // The setting is captured by reference, so it must outlive option parsing. It stores the
      // words set with words(), not true or false.
      arg = &o.option(slot.value, s.option, help, valueNameOf(s), [&s](const std::string &typed) {
        return parseBoolOptionValue(typed) ? s.trueWord : s.falseWord;
      });
      break;
    case SettingKind::Flag:
      arg = &o.flag(slot.isSet, s.option, help);
      break;
    }
    // arg is set by every case of the switch before it is used here.
    if (s.requiredFor(target))
      arg->required();
  }
}

url::Query SettingsForm::changes(const SettingsSection &section, Target target,
                                 const ResolvedConfig &config) const {
  const auto &settings = section.settings;
  SettingValues values(settings, slots_);
  for (size_t i = 0; i < settings.size(); ++i) {
    const Setting &s = settings[i];
    // A set "alone" flag replaces everything else: only its key and flag value are sent, and any
    // other typed option is dropped.
    if (s.isAlone && s.appliesTo(target) && slots_[i].isSet)
      return {{s.key, s.flagValue}};
  }
  url::Query query;
  for (size_t i = 0; i < settings.size(); ++i) {
    const Setting &s = settings[i];
    const SettingValues::Slot &slot = slots_[i];
    // Settings with an empty key, such as a clearing flag, are never sent themselves; they act
    // through clearedBy.
    if (!s.appliesTo(target) || s.key.empty())
      continue;
    // Clearing wins over a typed value: --password x with --clear-password sends the key with an
    // empty value.
    if (!s.clearedBy.empty() && values.given(s.clearedBy)) {
      query.push_back({s.key, ""});
    } else if (s.kind == SettingKind::Flag) {
      if (slot.isSet)
        query.push_back({s.key, s.flagValue});
    } else if (slot.value) {
      // The encoder gets the typed text and the resolved config, which it can use, for example, to
      // fetch what a secret is sealed for.
      query.push_back({s.key, s.encode ? s.encode(*slot.value, config) : *slot.value});
    }
  }
  return query;
}

void SettingsForm::run(const SettingsSection &section, Target target) {
  SettingValues values(section.settings, slots_);
  // Pre-connection checks run before the target is resolved, so bad input fails first.
  runChecks(section, target, SettingsCheck::Stage::BeforeConnection, values);
  ResolvedConfig config = resolveTarget(target, remote_);
  runChecks(section, target, SettingsCheck::Stage::AfterConnection, values);
  // The changes are built after both check stages, and encoders that throw stop the run before
  // anything is sent.
  url::Query query = changes(section, target, config);
  cli::Path path = traits(target).groupPath;
  // The command path, made of the group path, the optional parent and the word, goes into the run
  // record for the sender.
  if (!section.parent.empty())
    path.push_back(section.parent);
  path.push_back(section.word);
  SettingsRun run{target, name_, config, query, values, std::move(path)};
  // A custom sender takes precedence, then a section path, then the default patch.
  if (section.send) {
    section.send(run);
  } else if (!section.path.empty()) {
    // The section chooses whether a URL failure throws or exits.
    std::string url = section.urlFailure == URLFailure::Throw
                          ? apiURLOrThrow(config, section.path, targetQuery(run))
                          : apiURLOrExit(config, section.path, targetQuery(run));
    // A section with a show callback prints the answer; otherwise a plain action request is sent.
    if (section.show)
      section.show(url, config.token, output_.format);
    else
      sendActionRequest(url, config.token);
  } else {
    // The default sends the query with patchVM under the target's key and name.
    patchVM(traits(target).key, name_, config, query);
  }
}
