#pragma once
// Our JSON reader and writer over nlohmann values, and small readers of untyped values.
// Read JSON through `read` (or `readOrThrow`), never nlohmann::json::parse directly: on its
// own it stops at a NUL byte as at the end of its input, so "{}\0<html>" would read as {}.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace json {

using Value = nlohmann::json;

struct WriteOptions {
  bool pretty = false;        // one member or element per line, indented by two spaces
  bool escapeSlashes = false; // "/" written as "\/"
};

// The JSON text of `value`: object keys in `keyLess` order, floats with a whole value written
// without a fraction (2.0 as 2), other floats in their shortest round-trip form, non-ASCII as
// UTF-8 (invalid UTF-8 as U+FFFD), control characters escaped. Nothing when `value` holds,
// anywhere, a non-finite number, a discarded value or a binary value other than a `rawNumber`.
std::optional<std::string> write(const Value &value, WriteOptions options = {});

// A number kept as the text it was written with (`text` must be a JSON number), for numbers a
// double cannot hold exactly, such as an id of 24 digits: `write` writes the text unchanged.
Value rawNumber(std::string_view text);

// The key order: letter case ignored, runs of digits compared by numeric value (item9 before
// item10), keys equal under that ordered by code point (B before b). Root-locale collation.
bool keyLess(std::string_view a, std::string_view b);

// `write` with unescaped slashes, or the text null when the value cannot be written.
std::string encodeJSONText(const Value &value, bool pretty = false);

// All of `bytes` as one JSON text, bare values allowed; nothing when it is not JSON (a NUL byte
// anywhere included) or nests more than 512 levels deep.
std::optional<Value> read(std::string_view bytes);

// All of `bytes` as one JSON text, bare values allowed; throws Value::parse_error, whose text
// says why, when it is not JSON (a NUL byte anywhere included).
Value readOrThrow(std::string_view bytes);

// One protocol line: `read`.
std::optional<Value> parseJSONLine(std::string_view text);

// The member `key` of `object`, or null when absent or `object` is not an object.
const Value *member(const Value &object, std::string_view key);

// A number (never a boolean) with a whole value of magnitude below 1e15.
std::optional<int64_t> extractWholeNumber(const Value *value);

// A number (never a boolean) as a double.
std::optional<double> extractNumber(const Value *value);

// A JSON boolean (never a number or a text).
std::optional<bool> extractBool(const Value *value);

// A double as text: whole values without a fraction (10, -1), others in shortest form (0.25).
std::string formatNumberText(double value);

} // namespace json
