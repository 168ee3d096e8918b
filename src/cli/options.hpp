#pragma once
// Option declarations: a command binds each of its fields to a command-line
// argument, option or flag. The binding knows how to turn the typed text into
// the field's type; an optional transform replaces that conversion.

#include <charconv>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace cli {

// Thrown by a conversion when the text is not a value of the field's type.
struct BadValue {
  std::string reason; // empty: no detail
};

struct Arg {
  enum class Kind { Positional, Option, Flag };
  Kind kind = Kind::Option;
  std::string name;   // long name without dashes, or the positional's name
  char shortName = 0; // `-f`
  std::string help;
  std::string valueName; // shown as <valueName>; defaults to the name
  std::string group;     // titled option group, empty for OPTIONS
  bool isRequired = false;
  bool isRepeating = false; // arrays: every occurrence is kept
  bool isHidden = false;
  std::string defaultText; // shown in help as "(default: …)"
  std::vector<std::string> completionValues;
  std::function<void(const std::string &)> assign;

  Arg &short_(char c) {
    shortName = c;
    return *this;
  }
  Arg &required(bool on = true) {
    isRequired = on;
    return *this;
  }
  Arg &hidden() {
    isHidden = true;
    return *this;
  }
  Arg &values(std::vector<std::string> v) {
    completionValues = std::move(v);
    return *this;
  }
  Arg &defaultValue(std::string text) {
    defaultText = std::move(text);
    isRequired = false;
    return *this;
  }
  Arg &value(std::string v) {
    valueName = std::move(v);
    return *this;
  }

  std::string displayValue() const { return valueName.empty() ? name : valueName; }
  // "--name <value>", "-f, --follow", "<name>"
  std::string synopsis() const;
};

// Where from_chars starts reading a number typed as `text`: past a leading "+", which it does
// not read itself, unless another sign follows ("+-5" is no number).
inline const char *numberStart(const std::string &text) {
  return text.data() + (text.starts_with('+') && !text.starts_with("+-") ? 1 : 0);
}

// Conversions of typed text into field types.
void convert(const std::string &text, std::string &out);
void convert(const std::string &text, bool &out);
void convert(const std::string &text, double &out);
template <class T>
requires std::is_integral_v<T> &&
    (!std::is_same_v<T, bool>)void convert(const std::string &text, T &out) {
  const char *b = numberStart(text);
  const char *e = text.data() + text.size();
  T v{};
  auto [p, ec] = std::from_chars(b, e, v);
  if (b == e || ec != std::errc() || p != e)
    throw BadValue{};
  out = v;
}
template <class T> void convert(const std::string &text, std::optional<T> &out) {
  T v{};
  convert(text, v);
  out = std::move(v);
}
template <class T> void convert(const std::string &text, std::vector<T> &out) {
  T v{};
  convert(text, v);
  out.push_back(std::move(v));
}

template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type {};
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};

class Options {
public:
  // A positional argument. Plain fields are required; optional and array
  // fields are not (arrays take every remaining word).
  template <class T> Arg &argument(T &field, std::string name, std::string help) {
    Arg &a = add(Arg::Kind::Positional, std::move(name), std::move(help));
    a.isRequired = !IsOptional<T>::value && !IsVector<T>::value;
    a.isRepeating = IsVector<T>::value;
    a.assign = [&field](const std::string &t) { convert(t, field); };
    return a;
  }

  // An option taking a value: `--name value` or `--name=value`.
  template <class T>
  Arg &option(T &field, std::string name, std::string help, std::string valueName = {}) {
    Arg &a = add(Arg::Kind::Option, std::move(name), std::move(help));
    a.valueName = std::move(valueName);
    a.isRepeating = IsVector<T>::value;
    a.assign = [&field](const std::string &t) { convert(t, field); };
    return a;
  }

  // An option whose text goes through `transform` (which may throw
  // cli::ValidationError or cli::BadValue) before it is stored.
  template <class T, class F>
  Arg &option(T &field, std::string name, std::string help, std::string valueName, F transform) {
    Arg &a = add(Arg::Kind::Option, std::move(name), std::move(help));
    a.valueName = std::move(valueName);
    a.isRepeating = IsVector<T>::value;
    a.assign = [&field, transform](const std::string &t) {
      if constexpr (IsVector<T>::value)
        field.push_back(transform(t));
      else
        field = transform(t);
    };
    return a;
  }

  Arg &flag(bool &field, std::string name, std::string help) {
    Arg &a = add(Arg::Kind::Flag, std::move(name), std::move(help));
    a.assign = [&field](const std::string &) { field = true; };
    return a;
  }

  // Declarations made inside `body` appear under `title` in help.
  void group(std::string title, const std::function<void()> &body) {
    std::string saved = std::move(currentGroup_);
    currentGroup_ = std::move(title);
    body();
    currentGroup_ = std::move(saved);
  }

  const std::deque<Arg> &args() const { return args_; }

private:
  Arg &add(Arg::Kind kind, std::string name, std::string help) {
    Arg &a = args_.emplace_back();
    a.kind = kind;
    a.name = std::move(name);
    a.help = std::move(help);
    a.group = currentGroup_;
    return a;
  }

  std::deque<Arg> args_;
  std::string currentGroup_;
};

} // namespace cli
