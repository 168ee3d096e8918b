#include "client/text/decode.hpp"

#include <limits>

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
      return std::nullopt;
    return v.get<std::int64_t>();
  });
}

bool optionalField(const nlohmann::json &object, std::string_view key,
                   std::optional<std::uint64_t> &out) {
  return readField(object, key, out, [](const nlohmann::json &v) -> std::optional<std::uint64_t> {
    // A non-negative integer is always parsed as unsigned; a signed one is negative.
    if (!v.is_number_unsigned())
      return std::nullopt;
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
