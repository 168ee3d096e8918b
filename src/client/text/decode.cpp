#include "client/text/decode.hpp"

#include <cmath>
#include <limits>
#include <type_traits>

namespace decode {

namespace {

// Reads `object[key]` into `out` through `read`, which gives nothing for a
// value of the wrong type. Missing or null leaves `out` empty and succeeds.
template <class T, class Read>
bool readField(const nlohmann::json &object, std::string_view key, std::optional<T> &out,
               Read read) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null())
    return true;
  std::optional<T> value = read(*it);
  if (!value)
    return false;
  out = std::move(value);
  return true;
}

// A JSON float with a whole value that `T` holds (4.0, 1.073741824e9) as `T`;
// nothing for a fraction or a value out of range.
template <class T> std::optional<T> wholeFloat(const nlohmann::json &v) {
  if (!v.is_number_float())
    return std::nullopt;
  double d = v.get<double>();
  // 2^63 and 2^64 are exact doubles: the first values past the two ranges.
  constexpr double low = std::is_signed_v<T> ? -0x1p63 : 0.0;
  constexpr double end = std::is_signed_v<T> ? 0x1p63 : 0x1p64;
  if (!(d >= low && d < end) || std::trunc(d) != d)
    return std::nullopt;
  return static_cast<T>(d);
}

} // namespace

bool optionalField(const nlohmann::json &object, std::string_view key,
                   std::optional<std::string> &out) {
  return readField(object, key, out, [](const nlohmann::json &v) -> std::optional<std::string> {
    if (!v.is_string())
      return std::nullopt;
    return v.get<std::string>();
  });
}

bool optionalField(const nlohmann::json &object, std::string_view key, std::optional<bool> &out) {
  return readField(object, key, out, [](const nlohmann::json &v) -> std::optional<bool> {
    if (!v.is_boolean())
      return std::nullopt;
    return v.get<bool>();
  });
}

bool optionalField(const nlohmann::json &object, std::string_view key,
                   std::optional<std::int64_t> &out) {
  return readField(object, key, out, [](const nlohmann::json &v) -> std::optional<std::int64_t> {
    if (v.is_number_unsigned()) {
      auto u = v.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
      return static_cast<std::int64_t>(u);
    }
    if (!v.is_number_integer())
      return wholeFloat<std::int64_t>(v);
    return v.get<std::int64_t>();
  });
}

bool optionalField(const nlohmann::json &object, std::string_view key,
                   std::optional<std::uint64_t> &out) {
  return readField(object, key, out, [](const nlohmann::json &v) -> std::optional<std::uint64_t> {
    // A non-negative integer is always parsed as unsigned; a signed one is negative.
    if (!v.is_number_unsigned())
      return wholeFloat<std::uint64_t>(v);
    return v.get<std::uint64_t>();
  });
}

bool optionalField(const nlohmann::json &object, std::string_view key, std::optional<double> &out) {
  return readField(object, key, out, [](const nlohmann::json &v) -> std::optional<double> {
    if (!v.is_number())
      return std::nullopt;
    return v.get<double>();
  });
}

bool optionalField(const nlohmann::json &object, std::string_view key,
                   std::optional<std::vector<std::string>> &out) {
  using Texts = std::vector<std::string>;
  return readField(object, key, out, [](const nlohmann::json &v) -> std::optional<Texts> {
    if (!v.is_array())
      return std::nullopt;
    Texts items;
    for (const auto &e : v) {
      if (!e.is_string())
        return std::nullopt;
      items.push_back(e.get<std::string>());
    }
    return items;
  });
}

} // namespace decode
