#include "commands/action_spec.hpp"

#include "cli/options.hpp"
#include "client/net/performers.hpp"

namespace {

ActionField row(ActionField::Kind kind, std::string name, std::string key, std::string help) {
  ActionField f;
  f.kind = kind;
  f.name = std::move(name);
  f.key = std::move(key);
  f.help = std::move(help);
  return f;
}

} // namespace

ActionField &ActionField::optional() {
  isOptional = true;
  return *this;
}
ActionField &ActionField::ifGiven() {
  send = Send::IfGiven;
  return *this;
}
ActionField &ActionField::ifNotEmpty() {
  send = Send::IfNotEmpty;
  return *this;
}
ActionField &ActionField::sends(std::optional<std::string> set, std::optional<std::string> unset) {
  whenSet = std::move(set);
  whenUnset = std::move(unset);
  return *this;
}
ActionField &ActionField::redirects(std::string to) {
  path = std::move(to);
  return *this;
}
ActionField &ActionField::value(std::string name) {
  valueName = std::move(name);
  return *this;
}
ActionField &ActionField::values(std::vector<std::string> words) {
  completions = std::move(words);
  return *this;
}
ActionField &ActionField::encoded(std::function<std::string(std::string_view)> f) {
  encode = std::move(f);
  return *this;
}

ActionField argument(std::string name, std::string key, std::string help) {
  return row(ActionField::Kind::Argument, std::move(name), std::move(key), std::move(help));
}
ActionField option(std::string name, std::string key, std::string help) {
  return row(ActionField::Kind::Option, std::move(name), std::move(key), std::move(help));
}
ActionField flag(std::string name, std::string key, std::string help) {
  ActionField f = row(ActionField::Kind::Flag, std::move(name), std::move(key), std::move(help));
  f.whenSet = "true";
  return f;
}
ActionField fixedItem(std::string key, std::string value) {
  ActionField f = row(ActionField::Kind::Fixed, {}, std::move(key), {});
  f.fixedValue = std::move(value);
  return f;
}

ActionSpec &ActionSpec::exitOnURLFailure() {
  urlFailure = URLFailure::Exit;
  return *this;
}
ActionSpec &ActionSpec::urlFailureSays(std::string message) {
  urlMessage = std::move(message);
  return *this;
}
ActionSpec &ActionSpec::connectedBy(ActionConnection resolve) {
  connect = resolve;
  return *this;
}
ActionSpec &ActionSpec::exactlyOne(std::string first, std::string second, std::string message) {
  oneOf.push_back({std::move(first), std::move(second), std::move(message)});
  return *this;
}
ActionSpec &ActionSpec::shownBy(ActionView v) {
  view = v;
  return *this;
}
ActionSpec &ActionSpec::examples(std::vector<std::string> lines) {
  config.examples = std::move(lines);
  return *this;
}
ActionSpec &ActionSpec::discussion(std::string text) {
  config.discussion = std::move(text);
  return *this;
}

ActionSpec action(std::string name, std::string abstract, std::string path,
                  std::vector<ActionField> fields) {
  ActionSpec spec;
  spec.config = cli::commandConfig(std::move(name), std::move(abstract));
  spec.path = std::move(path);
  spec.fields = std::move(fields);
  return spec;
}

void ActionForm::declare(cli::Options &o, const ActionSpec &spec) {
  remote_.declare(o);
  if (spec.view)
    output_.declare(o);
  // Bound by reference below: sized once, never grown afterwards.
  slots_.assign(spec.fields.size(), {});
  for (size_t i = 0; i < spec.fields.size(); ++i) {
    const ActionField &f = spec.fields[i];
    Slot &slot = slots_[i];
    switch (f.kind) {
    case ActionField::Kind::Argument: {
      cli::Arg &a = o.argument(slot.value, f.name, f.help);
      if (!f.isOptional)
        a.required();
      break;
    }
    case ActionField::Kind::Option:
      o.option(slot.value, f.name, f.help, f.valueName).values(f.completions);
      break;
    case ActionField::Kind::Flag:
      o.flag(slot.isSet, f.name, f.help);
      break;
    case ActionField::Kind::Fixed:
      break;
    }
  }
}

bool ActionForm::given(const ActionSpec &spec, std::string_view name) const {
  for (size_t i = 0; i < spec.fields.size() && i < slots_.size(); ++i)
    if (spec.fields[i].kind != ActionField::Kind::Fixed && spec.fields[i].name == name)
      return slots_[i].value.has_value() || slots_[i].isSet;
  return false;
}

void ActionForm::validate(const ActionSpec &spec) const {
  for (const auto &pair : spec.oneOf)
    if (given(spec, pair.first) == given(spec, pair.second))
      throw cli::ValidationError(pair.message);
}

url::Query ActionForm::query(const ActionSpec &spec) const {
  url::Query query;
  for (size_t i = 0; i < spec.fields.size(); ++i) {
    const ActionField &f = spec.fields[i];
    const Slot &slot = slots_[i];
    if (f.key.empty())
      continue;
    if (f.kind == ActionField::Kind::Fixed) {
      query.push_back({f.key, f.fixedValue});
      continue;
    }
    if (f.kind == ActionField::Kind::Flag) {
      if (const auto &text = slot.isSet ? f.whenSet : f.whenUnset)
        query.push_back({f.key, *text});
      continue;
    }
    if ((f.send == ActionField::Send::IfGiven && !slot.value) ||
        (f.send == ActionField::Send::IfNotEmpty && slot.value.value_or("").empty()))
      continue;
    std::string text = slot.value.value_or("");
    query.push_back({f.key, slot.value && f.encode ? f.encode(text) : text});
  }
  return query;
}

std::string_view ActionForm::path(const ActionSpec &spec) const {
  for (size_t i = 0; i < spec.fields.size(); ++i)
    if (!spec.fields[i].path.empty() && slots_[i].isSet)
      return spec.fields[i].path;
  return spec.path;
}

void ActionForm::run(const ActionSpec &spec) const {
  const url::Query items = query(spec);
  const ResolvedConfig config = spec.connect(remote_);
  const std::string url = spec.urlFailure == ActionSpec::URLFailure::Exit
                              ? apiURLOrExit(config, path(spec), items)
                              : apiURLOrThrow(config, path(spec), items, spec.urlMessage);
  if (spec.view)
    spec.view(url, config.token, output_.format);
  else
    sendActionRequest(url, config.token);
}
