#pragma once
// Typed reads of untyped JSON answers. A key that is missing or holds another
// type reads as nothing; callers supply their own defaults.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "client/text/json.hpp"
#include "client/text/text.hpp"

namespace fields {

// A whole number within the signed 64-bit range (2048 and 2048.0 alike); never a boolean.
inline std::optional<int64_t> wholeNumber(const nlohmann::json *value) {
  if (value == nullptr)
    return std::nullopt;
  if (value->is_number_unsigned()) {
    auto v = value->get<uint64_t>();
    if (v > static_cast<uint64_t>(INT64_MAX))
      return std::nullopt;
    return static_cast<int64_t>(v);
  }
  if (value->is_number_integer())
    return value->get<int64_t>();
  if (value->is_number_float())
    return ::text::exactInt64(value->get<double>());
  return std::nullopt;
}

inline std::optional<int64_t> wholeNumber(const nlohmann::json &object, std::string_view key) {
  return wholeNumber(json::member(object, key));
}

// A number cut toward zero to a whole number within the signed 64-bit range
// (2048.9 as 2048); never a boolean.
inline std::optional<int64_t> truncatedWholeNumber(const nlohmann::json &object,
                                                   std::string_view key) {
  const nlohmann::json *v = json::member(object, key);
  if (v != nullptr && v->is_number_float())
    return ::text::truncateToInt64(v->get<double>());
  return wholeNumber(v);
}

inline std::optional<std::string> string(const nlohmann::json &object, std::string_view key) {
  const nlohmann::json *v = json::member(object, key);
  if (v == nullptr || !v->is_string())
    return std::nullopt;
  return v->get<std::string>();
}

inline std::string textOr(const nlohmann::json &object, std::string_view key,
                          std::string fallback) {
  return string(object, key).value_or(std::move(fallback));
}

// True only for the JSON boolean true.
inline bool isTrue(const nlohmann::json &object, std::string_view key) {
  return json::extractBool(json::member(object, key)).value_or(false);
}

// The array under `key` when every element passes `is`; nothing otherwise.
template <class Is>
const nlohmann::json *arrayOf(const nlohmann::json &object, std::string_view key, Is is) {
  const nlohmann::json *v = json::member(object, key);
  if (v == nullptr || !v->is_array() || !std::all_of(v->begin(), v->end(), is))
    return nullptr;
  return v;
}

inline bool isText(const nlohmann::json &v) { return v.is_string(); }
inline bool isObject(const nlohmann::json &v) { return v.is_object(); }

} // namespace fields
