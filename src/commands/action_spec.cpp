/*
 * Turns each action command's table row into one GET request and prints the answer. Field and spec
 * modifiers each set one member and return the row, so a table can chain them.
 * `ActionForm::declare` must run first: it sizes one slot per field and binds each argument,
 * option or flag to its slot for the parser to fill. `validate` then checks the exactly-one pairs.
 * `run` builds the query items from the slots, resolves the connection, builds the URL on the
 * spec's path or a set redirecting flag's, and either hands it to the view or sends it as an
 * action.
 */
#include "commands/action_spec.hpp"

#include <cstdint>

#include "cli/options.hpp"
#include "client/net/performers.hpp"

namespace {

// Shared body of the four row makers; the kind decides which of the other members matter later.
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
ActionField &ActionField::required() {
  isRequired = true;
  return *this;
}
ActionField &ActionField::integer() {
  isInteger = true;
  return *this;
}
ActionField &ActionField::byDefault(std::string text) {
  fallback = std::move(text);
  return *this;
}
ActionField &ActionField::byDefaultFrom(std::string field) {
  fallbackField = std::move(field);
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
  // Only `whenSet` gets a default, so an unset flag sends nothing unless `sends()` gives it a
  // `whenUnset` text.
  f.whenSet = "true";
  return f;
}
ActionField fixedItem(std::string key, std::string value) {
  // A fixed item has no name, so `index` never finds it, `declare` binds nothing to it and its
  // slot stays empty.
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
ActionSpec &ActionSpec::sendsInOrder(std::vector<std::string> fieldNames) {
  itemOrder = std::move(fieldNames);
  return *this;
}
ActionSpec &ActionSpec::exactlyOne(std::string first, std::string second, std::string message) {
  // Pairs are checked in the order they are added, so the message shown is that of the first pair
  // that fails.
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
  // Examples and a discussion can be added to this configuration afterwards through the spec's own
  // modifiers.
  spec.config = cli::commandConfig(std::move(name), std::move(abstract));
  spec.path = std::move(path);
  spec.fields = std::move(fields);
  return spec;
}

void ActionForm::declare(cli::Options &o, const ActionSpec &spec) {
  // The remote options are declared for every command; `--format` is declared only when a view
  // will print the answer.
  remote_.declare(o);
  if (spec.view)
    output_.declare(o);
  // Bound by reference below: sized once, never grown afterwards.
  slots_.assign(spec.fields.size(), {});
  // Slot i belongs to field i; `index`, `item` and `path` all rely on this parallel order.
  for (size_t i = 0; i < spec.fields.size(); ++i) {
    const ActionField &f = spec.fields[i];
    Slot &slot = slots_[i];
    switch (f.kind) {
    case ActionField::Kind::Argument: {
      cli::Arg &a = o.argument(slot.value, f.name, f.help);
      // Arguments are required unless the row was marked optional.
      if (!f.isOptional)
        a.required();
      break;
    }
    case ActionField::Kind::Option: {
      // An integer option keeps the decimal text of the number that `cli::convert` produced, not
      // the text as typed.
      cli::Arg &a = f.isInteger ? o.option(slot.value, f.name, f.help, f.valueName,
                                           [](const std::string &text) {
                                             int64_t n = 0;
                                             cli::convert(text, n);
                                             return std::to_string(n);
                                           })
                                : o.option(slot.value, f.name, f.help, f.valueName);
      // Completions and the required mark apply to both kinds of option.
      a.values(f.completions).required(f.isRequired);
      break;
    }
    case ActionField::Kind::Flag:
      // A flag fills only `isSet`; its slot's value stays empty.
      o.flag(slot.isSet, f.name, f.help);
      break;
    case ActionField::Kind::Fixed:
      break;
    }
  }
}

// An unknown name makes `index` return the field count, which fails the bound check, so that name
// counts as not given.
bool ActionForm::given(const ActionSpec &spec, std::string_view name) const {
  const size_t i = index(spec, name);
  return i < slots_.size() && (slots_[i].value.has_value() || slots_[i].isSet);
}

// Both given and neither given throw alike: given/given compares true == true, and not/not
// compares false == false.
void ActionForm::validate(const ActionSpec &spec) const {
  for (const auto &pair : spec.oneOf)
    if (given(spec, pair.first) == given(spec, pair.second))
      throw cli::ValidationError(pair.message);
}

// Returns the field count when no non-fixed field has this name; `at()` on that index throws
// `std::out_of_range`.
size_t ActionForm::index(const ActionSpec &spec, std::string_view name) const {
  for (size_t i = 0; i < spec.fields.size(); ++i)
    if (spec.fields[i].kind != ActionField::Kind::Fixed && spec.fields[i].name == name)
      return i;
  return spec.fields.size();
}

// The checks run in a fixed order. An empty key sends nothing, a fixed item sends its text, and a
// flag sends `whenSet` or `whenUnset`. A text field sends its typed value (encoded when an encoder
// is set), then its fallback text, then the fallback field's value. Otherwise Always sends the key
// with empty text, while the other modes send nothing.
std::optional<url::QueryItem> ActionForm::item(const ActionSpec &spec, size_t i) const {
  const ActionField &f = spec.fields.at(i);
  const Slot &slot = slots_.at(i);
  if (f.key.empty())
    return std::nullopt;
  if (f.kind == ActionField::Kind::Fixed)
    return url::QueryItem{f.key, f.fixedValue};
  if (f.kind == ActionField::Kind::Flag) {
    if (const auto &text = slot.isSet ? f.whenSet : f.whenUnset)
      return url::QueryItem{f.key, *text};
    return std::nullopt;
  }
  // An absent value and an empty one count alike here, so an IfNotEmpty field that is not given
  // skips both its fallbacks.
  if (f.send == ActionField::Send::IfNotEmpty && slot.value.value_or("").empty())
    return std::nullopt;
  // The encoder is applied to typed text only; fallback texts travel unchanged.
  if (slot.value && f.encode)
    return url::QueryItem{f.key, f.encode(*slot.value)};
  if (slot.value)
    return url::QueryItem{f.key, *slot.value};
  if (f.fallback)
    return url::QueryItem{f.key, *f.fallback};
  if (!f.fallbackField.empty())
    return url::QueryItem{f.key, slots_.at(index(spec, f.fallbackField)).value.value_or("")};
  if (f.send != ActionField::Send::Always)
    return std::nullopt;
  return url::QueryItem{f.key, ""};
}

// When `itemOrder` is set, only the fields it names are sent, and a name listed twice sends its
// item twice.
url::Query ActionForm::query(const ActionSpec &spec) const {
  std::vector<size_t> order;
  for (const std::string &name : spec.itemOrder)
    order.push_back(index(spec, name));
  for (size_t i = 0; spec.itemOrder.empty() && i < spec.fields.size(); ++i)
    order.push_back(i);
  url::Query query;
  for (size_t i : order)
    if (auto it = item(spec, i))
      query.push_back(std::move(*it));
  return query;
}

// The first field in table order that has a path and a set slot wins; only flags ever set `isSet`,
// so only flags redirect.
std::string_view ActionForm::path(const ActionSpec &spec) const {
  for (size_t i = 0; i < spec.fields.size(); ++i)
    if (!spec.fields[i].path.empty() && slots_[i].isSet)
      return spec.fields[i].path;
  return spec.path;
}

// The items are built before the connection is resolved, so an encoder's error stops the command
// before anything is contacted.
void ActionForm::run(const ActionSpec &spec) const {
  const url::Query items = query(spec);
  const ResolvedConfig config = spec.connect(remote_);
  const std::string url = spec.urlFailure == ActionSpec::URLFailure::Exit
                              ? apiURLOrExit(config, path(spec), items)
                              : apiURLOrThrow(config, path(spec), items, spec.urlMessage);
  // The view receives the token and the chosen format; without a view the request goes out as a
  // plain action.
  if (spec.view)
    spec.view(url, config.token, output_.format);
  else
    sendActionRequest(url, config.token);
}
