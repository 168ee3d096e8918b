/*
 * Reads optional members of a JSON object into std::optional outputs, one overload per value type.
 * Each overload finds the key through present. A missing or null member leaves the output
 * untouched and returns true. A value of another type returns false, again without touching the
 * output. Otherwise the value is stored and true returned.
 */
#include "client/decode.hpp"

#include <limits>

namespace decode {

namespace {

// The value under `key`, or nullptr when it is missing or null.
const nlohmann::json *present(const nlohmann::json &object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null())
    return nullptr;
  return &*it;
}

} // namespace

bool optionalField(const nlohmann::json &object, std::string_view key,
                   std::optional<std::string> &out) {
  const nlohmann::json *v = present(object, key);
  if (!v)
    return true;
  if (!v->is_string())
    return false;
  out = v->get<std::string>();
  return true;
}

bool optionalField(const nlohmann::json &object, std::string_view key, std::optional<bool> &out) {
  const nlohmann::json *v = present(object, key);
  if (!v)
    return true;
  if (!v->is_boolean())
    return false;
  out = v->get<bool>();
  return true;
}

bool optionalField(const nlohmann::json &object, std::string_view key,
                   std::optional<std::int64_t> &out) {
  const nlohmann::json *v = present(object, key);
  if (!v)
    return true;
  // The unsigned branch is taken first so that large values are range-checked before the
  // conversion to std::int64_t.
  if (v->is_number_unsigned()) {
    auto u = v->get<std::uint64_t>();
    // For example, 9223372036854775808 is one above the std::int64_t maximum, so it returns false
    // instead of wrapping to a negative number.
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return false;
    out = static_cast<std::int64_t>(u);
    return true;
  }
  if (!v->is_number_integer())
    return false;
  out = v->get<std::int64_t>();
  return true;
}

bool optionalField(const nlohmann::json &object, std::string_view key,
                   std::optional<std::uint64_t> &out) {
  const nlohmann::json *v = present(object, key);
  if (!v)
    return true;
  // A non-negative integer is always parsed as unsigned; a signed one is negative.
  if (!v->is_number_unsigned())
    return false;
  out = v->get<std::uint64_t>();
  return true;
}

bool optionalField(const nlohmann::json &object, std::string_view key, std::optional<double> &out) {
  const nlohmann::json *v = present(object, key);
  if (!v)
    return true;
  // is_number also accepts integers, so 3 is stored as 3.0.
  if (!v->is_number())
    return false;
  out = v->get<double>();
  return true;
}

bool optionalField(const nlohmann::json &object, std::string_view key,
                   std::optional<std::vector<std::string>> &out) {
  const nlohmann::json *v = present(object, key);
  if (!v)
    return true;
  if (!v->is_array())
    return false;
  // The list is built in a local first, so ["a", 1] returns false and leaves `out` as it was.
  std::vector<std::string> items;
  for (const auto &e : *v) {
    if (!e.is_string())
      return false;
    items.push_back(e.get<std::string>());
  }
  out = std::move(items);
  return true;
}

} // namespace decode
