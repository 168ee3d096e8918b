#include "client/text/json.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/utf8.h>

namespace json {

namespace {

using Member = std::pair<const std::string, Value>;

// Deeper documents are refused when read: values are copied and compared recursively.
constexpr int maxReadDepth = 512;

// The subtype that marks a binary value as a raw number's text.
constexpr std::uint64_t rawNumberSubtype = 0x4e; // 'N'

// One collator per thread, built on first use: case-insensitive (secondary strength), digits
// by numeric value, punctuation significant.
const icu::Collator *keyCollator() {
  thread_local std::unique_ptr<icu::Collator> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> made(
        icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status))
      return std::unique_ptr<icu::Collator>();
    made->setStrength(icu::Collator::SECONDARY);
    made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    made->setAttribute(UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, status);
    return U_SUCCESS(status) ? std::move(made) : std::unique_ptr<icu::Collator>();
  }();
  return collator.get();
}

void writeString(std::string_view s, bool escapeSlashes, std::string &out) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  const auto *p = reinterpret_cast<const uint8_t *>(s.data());
  const auto len = static_cast<int32_t>(s.size());
  for (int32_t i = 0; i < len;) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(p, i, len, c);
    if (c < 0) {
      out += "\xEF\xBF\xBD"; // U+FFFD for each invalid sequence
      continue;
    }
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '/':
      out += escapeSlashes ? "\\/" : "/";
      break;
    case '\b':
      out += "\\b";
      break;
    case '\f':
      out += "\\f";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      if (c < 0x20) {
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 0xF];
      } else {
        out.append(s.data() + start, static_cast<size_t>(i - start));
      }
    }
  }
  out += '"';
}

// Finite doubles: whole values as all their digits, without a fraction or an exponent; the
// rest in the shortest form that reads back as the same value (nlohmann's).
std::string numberText(double d) {
  if (std::trunc(d) == d) {
    char buf[400]; // the largest double has 309 digits
    std::snprintf(buf, sizeof buf, "%.0f", d);
    return buf;
  }
  return Value(d).dump();
}

bool writeScalar(const Value &v, bool escapeSlashes, std::string &out) {
  switch (v.type()) {
  case Value::value_t::null:
    out += "null";
    return true;
  case Value::value_t::boolean:
    out += v.get<bool>() ? "true" : "false";
    return true;
  case Value::value_t::number_integer:
    out += std::to_string(v.get<int64_t>());
    return true;
  case Value::value_t::number_unsigned:
    out += std::to_string(v.get<uint64_t>());
    return true;
  case Value::value_t::number_float: {
    const double d = v.get<double>();
    if (!std::isfinite(d))
      return false;
    out += numberText(d);
    return true;
  }
  case Value::value_t::string:
    writeString(v.get_ref<const std::string &>(), escapeSlashes, out);
    return true;
  case Value::value_t::binary: {
    const Value::binary_t &raw = v.get_binary();
    if (!raw.has_subtype() || raw.subtype() != rawNumberSubtype)
      return false; // other binaries have no JSON form
    out.append(raw.begin(), raw.end());
    return true;
  }
  default:
    return false; // discarded: no JSON form
  }
}

// A container being written: its members (objects, in key order) or elements, and how many
// of them are done. Containers are walked with this explicit stack, so no depth of nesting
// can exhaust the call stack.
struct Frame {
  const Value *container;
  std::vector<const Member *> members;
  size_t next = 0;
};

} // namespace

Value rawNumber(std::string_view text) {
  return Value::binary(Value::binary_t::container_type(text.begin(), text.end()), rawNumberSubtype);
}

bool keyLess(std::string_view a, std::string_view b) {
  if (const icu::Collator *collator = keyCollator()) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r =
        collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                              icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_SUCCESS(status) && r != UCOL_EQUAL)
      return r == UCOL_LESS;
  }
  return a < b; // ties (and no collator): UTF-8 byte order, which is code point order
}

std::optional<std::string> write(const Value &value, WriteOptions options) {
  std::string out;
  std::vector<Frame> stack;
  const auto newline = [&](size_t depth) {
    if (!options.pretty)
      return;
    out += '\n';
    out.append(2 * depth, ' ');
  };
  // Writes a scalar or an empty container whole, or opens a container and pushes its frame.
  const auto begin = [&](const Value &v) {
    if (v.is_object() && !v.empty()) {
      Frame f{&v, {}};
      f.members.reserve(v.size());
      for (const Member &m : v.get_ref<const Value::object_t &>())
        f.members.push_back(&m);
      std::sort(f.members.begin(), f.members.end(),
                [](const Member *x, const Member *y) { return keyLess(x->first, y->first); });
      out += '{';
      stack.push_back(std::move(f));
      return true;
    }
    if (v.is_array() && !v.empty()) {
      out += '[';
      stack.push_back(Frame{&v, {}});
      return true;
    }
    if (v.is_object() || v.is_array()) {
      out += v.is_object() ? "{}" : "[]";
      return true;
    }
    return writeScalar(v, options.escapeSlashes, out);
  };

  if (!begin(value))
    return std::nullopt;
  while (!stack.empty()) {
    Frame &f = stack.back();
    const bool isObject = f.container->is_object();
    if (f.next == f.container->size()) {
      newline(stack.size() - 1);
      out += isObject ? '}' : ']';
      stack.pop_back();
      continue;
    }
    if (f.next > 0)
      out += ',';
    newline(stack.size());
    const Value *child;
    if (isObject) {
      const Member *m = f.members[f.next];
      writeString(m->first, options.escapeSlashes, out);
      out += options.pretty ? ": " : ":";
      child = &m->second;
    } else {
      child = &(*f.container)[f.next];
    }
    ++f.next; // before `begin`, which may grow the stack and move `f`
    if (!begin(*child))
      return std::nullopt;
  }
  return out;
}

std::string encodeJSONText(const Value &value, bool pretty) {
  return write(value, {.pretty = pretty, .escapeSlashes = false}).value_or("null");
}

std::optional<Value> read(std::string_view bytes) {
  if (bytes.find('\0') != std::string_view::npos)
    return std::nullopt;
  bool tooDeep = false;
  const Value::parser_callback_t depthCheck = [&](int depth, Value::parse_event_t event, Value &) {
    if ((event == Value::parse_event_t::object_start ||
         event == Value::parse_event_t::array_start) &&
        depth >= maxReadDepth)
      tooDeep = true;
    return !tooDeep; // once too deep, nothing more is kept
  };
  Value v = Value::parse(bytes.begin(), bytes.end(), depthCheck, /*allow_exceptions=*/false);
  if (tooDeep || v.is_discarded())
    return std::nullopt;
  return v;
}

Value readOrThrow(std::string_view bytes) {
  if (const size_t nul = bytes.find('\0'); nul != std::string_view::npos)
    throw Value::parse_error::create(
        101, nul + 1, "syntax error while parsing value - unexpected NUL byte", nullptr);
  return Value::parse(bytes.begin(), bytes.end());
}

std::optional<Value> parseJSONLine(std::string_view text) { return read(text); }

const Value *member(const Value &object, std::string_view key) {
  if (!object.is_object())
    return nullptr;
  const auto it = object.find(std::string(key));
  return it == object.end() ? nullptr : &*it;
}

std::optional<int64_t> extractWholeNumber(const Value *value) {
  const std::optional<double> d = extractNumber(value);
  if (!d || !std::isfinite(*d) || std::trunc(*d) != *d || std::fabs(*d) >= 1e15)
    return std::nullopt;
  return static_cast<int64_t>(*d);
}

std::optional<double> extractNumber(const Value *value) {
  if (value == nullptr || !value->is_number())
    return std::nullopt; // booleans are not numbers
  return value->get<double>();
}

std::optional<bool> extractBool(const Value *value) {
  if (value == nullptr || !value->is_boolean())
    return std::nullopt;
  return value->get<bool>();
}

std::string formatNumberText(double value) {
  if (!std::isfinite(value)) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%g", value);
    return buf;
  }
  return numberText(value);
}

} // namespace json
