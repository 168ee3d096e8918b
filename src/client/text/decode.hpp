#pragma once
// Typed decoding of JSON objects (the profile file, the token information):
// a key that is missing or null leaves the field empty; a value of another
// type fails the whole decoding.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace decode {

// Each returns false when `object[key]` is present but not of the field's
// type. Integers must be whole JSON numbers (4 or 4.0) within the 64-bit
// signed range.
bool optionalField(const nlohmann::json &object, std::string_view key,
                   std::optional<std::string> &out);
bool optionalField(const nlohmann::json &object, std::string_view key, std::optional<bool> &out);
bool optionalField(const nlohmann::json &object, std::string_view key,
                   std::optional<std::int64_t> &out);
// Unsigned integers must be whole JSON numbers from 0 to 2^64-1.
bool optionalField(const nlohmann::json &object, std::string_view key,
                   std::optional<std::uint64_t> &out);
// Any JSON number, read as a double.
bool optionalField(const nlohmann::json &object, std::string_view key, std::optional<double> &out);
bool optionalField(const nlohmann::json &object, std::string_view key,
                   std::optional<std::vector<std::string>> &out);

} // namespace decode
