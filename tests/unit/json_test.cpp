/*
 * Checks the json helpers by comparing exact text: json::write and encodeJSONText turn a Value
 * into compact or pretty text with object keys sorted by json::keyLess, and json::read,
 * parseJSONLine and readOrThrow turn whole texts back into values. The member and extract helpers
 * pull typed fields out of objects. write returns an optional that is empty whenever any part of
 * the value has no JSON form, while encodeJSONText returns null in that case. Most tests are
 * tables of rows, each checked on its own with its label streamed into the failure message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "client/text/json.hpp"

namespace {

using json::Value;

// JSON has no literal for these, so they appear only as inputs that the writer must refuse or the
// extractors must reject.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(JSONWriter, Compact) {
  struct Row {
    const char *what;
    Value in;
    std::string out;
  };
  const Row rows[] = {
      {"case-insensitive keys, B before b on a tie",
       {{"b", 1}, {"a", 2}, {"B", 3}},
       R"({"a":2,"B":3,"b":1})"},
      {"digit runs by value", {{"x10", 1}, {"x9", 2}, {"x1", 3}}, R"({"x1":3,"x9":2,"x10":1})"},
      {"protocol keys",
       {{"jsonrpc", "2.0"}, {"id", 1}, {"result", Value::object()}},
       R"({"id":1,"jsonrpc":"2.0","result":{}})"},
      {"nested sorted",
       {{"z", {{"b", true}, {"A", nullptr}}}, {"a", Value::array()}},
       R"({"a":[],"z":{"A":null,"b":true}})"},
      {"array order kept", Value::array({3, "b", "a", false}), R"([3,"b","a",false])"},
      {"slashes kept", "/vm/list", R"("/vm/list")"},
      {"escapes", "q\"b\\n\nr\rt\tb\bf\f", R"("q\"b\\n\nr\rt\tb\bf\f")"},
      {"other controls", std::string("\x01\x1f\x7f", 3) + std::string(1, '\0'),
       "\"\\u0001\\u001f\x7f\\u0000\""},
      {"non-ASCII as UTF-8", "héllo ★ 😀 \u2028", "\"héllo ★ 😀 \u2028\""},
      {"invalid UTF-8",
       "a\xFF"
       "b",
       "\"a\xEF\xBF\xBD"
       "b\""},
      {"whole float", 2.0, "2"},
      {"whole float in object", {{"n", 2.0}}, R"({"n":2})"},
      {"negative whole float", -65535.0, "-65535"},
      {"fraction", 0.1, "0.1"},
      {"shortest form", 1.0 / 3, "0.3333333333333333"},
      {"large whole float", 1e16, "10000000000000000"},
      {"huge whole float", 1e20, "100000000000000000000"},
      {"integer", 42, "42"},
      {"int64 min", std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
      {"uint64 max", std::numeric_limits<uint64_t>::max(), "18446744073709551615"},
      {"bare text", "hello", R"("hello")"},
      {"bare true", true, "true"},
      {"bare null", nullptr, "null"},
      {"empty object", Value::object(), "{}"},
      {"empty array", Value::array(), "[]"},
  };
  // Every row runs even after a failure, and the label names the row that broke.
  for (const Row &r : rows)
    EXPECT_EQ(json::write(r.in), r.out) << r.what;
}

// With escapeSlashes every slash is written as a backslash and a slash, in keys as well as
// strings. The default keeps slashes bare, as the Compact rows show.
TEST(JSONWriter, EscapedSlashes) {
  const Value urls = Value::array({"https://a.example/hook", "x"});
  EXPECT_EQ(json::write(urls, {.escapeSlashes = true}), R"(["https:\/\/a.example\/hook","x"])");
  EXPECT_EQ(json::write(Value::array(), {.escapeSlashes = true}), "[]");
  EXPECT_EQ(json::write({{"a/b", "/"}}, {.escapeSlashes = true}), R"({"a\/b":"\/"})");
}

// Pretty output indents two spaces per level, puts each member or element on its own line and
// writes a colon and a space after keys. It keeps the same key order and whole-float rule as
// compact output, and empty containers stay on one line as {} and [].
TEST(JSONWriter, Pretty) {
  const Value v = {{"mcpServers",
                    {{"halvora",
                      {{"command", "/usr/bin/zemk"},
                       {"args", {"mcp", "--server", "mac"}},
                       {"env", {{"ZEMK_TOKEN", "<token>"}}}}}}},
                   {"empty", Value::object()},
                   {"none", Value::array()},
                   {"n", 2.0}};
  EXPECT_EQ(json::write(v, {.pretty = true}), R"({
  "empty": {},
  "mcpServers": {
    "halvora": {
      "args": [
        "mcp",
        "--server",
        "mac"
      ],
      "command": "/usr/bin/zemk",
      "env": {
        "ZEMK_TOKEN": "<token>"
      }
    }
  },
  "n": 2,
  "none": []
})");
  // Each nested level adds two spaces, and a closing bracket lines up with the indent of its
  // opener.
  EXPECT_EQ(json::write(Value::array({Value::array({1})}), {.pretty = true}),
            "[\n  [\n    1\n  ]\n]");
  // A scalar has no layout, so its pretty output equals its compact output.
  EXPECT_EQ(json::write("x", {.pretty = true}), R"("x")");
}

// A NaN, an infinity or a binary value anywhere makes write give nothing at all rather than
// partial text, even when it sits several levels down beside valid members.
TEST(JSONWriter, Unwritable) {
  const Value rows[] = {
      nan,
      inf,
      Value::array({1, -inf}),
      {{"ok", 1}, {"deep", {{"x", Value::array({nan})}}}},
      Value::binary({1, 2}),
      {{"b", Value::binary({1})}},
  };
  for (const Value &v : rows) {
    EXPECT_EQ(json::write(v), std::nullopt);
    // encodeJSONText does not fail: where write gives nothing, it returns the literal null.
    EXPECT_EQ(json::encodeJSONText(v), "null");
  }
}

// Each row must come back exactly equal after write and parse. The extremes are the smallest
// subnormal, the largest finite double, and whole values beyond 2^53.
TEST(JSONWriter, FloatsReadBack) {
  const double rows[] = {0.1,
                         1.0 / 3,
                         1e-7,
                         123456.789,
                         5e-324,
                         -2.5e-300,
                         1.7976931348623157e308,
                         9007199254740993.0,
                         1e17,
                         3e22};
  for (double d : rows) {
    const auto text = json::write(Value(d));
    ASSERT_TRUE(text) << d;
    // Whole values, including 1e17, 3e22 and the largest double, must be plain digits with an
    // optional sign, never with an exponent or a decimal point.
    if (std::trunc(d) == d) {
      EXPECT_EQ(text->find_first_not_of("-0123456789"), std::string::npos) << *text;
    }
    // Exact equality with no tolerance, so any lost digit fails here.
    EXPECT_EQ(Value::parse(*text).get<double>(), d) << *text;
  }
}

// Builds 100000 nested one-element arrays around the number 1. Writing must walk this without a
// call frame per level, so this depth cannot overflow the stack.
TEST(JSONWriter, DeepNestingNeedsNoCallStack) {
  Value v = 1;
  for (int i = 0; i < 100000; ++i) {
    Value outer = Value::array();
    // Moving instead of copying keeps each wrap from duplicating the whole tree built so far.
    outer.push_back(std::move(v));
    v = std::move(outer);
  }
  const auto text = json::write(v);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, std::string(100000, '[') + "1" + std::string(100000, ']'));
}

// The expected order is reversed and then sorted with keyLess, which must give it back; this
// checks every neighbouring pair. For example e sorts before é, and item9 sorts before Item10
// because 9 is less than 10 whatever the case.
TEST(JSONWriter, KeyOrder) {
  // Punctuation before digits before letters (so a_b before A1), as root collation has it.
  const std::vector<std::string> sorted = {"_id", "-x",    "1",      "2",  "10",  "a", "a_b",
                                           "A1",  "a2",    "a10",    "ab", "B",   "b", "e",
                                           "é",   "item9", "Item10", "x9", "x10", "zz"};
  std::vector<std::string> keys = sorted;
  std::reverse(keys.begin(), keys.end());
  std::sort(keys.begin(), keys.end(), json::keyLess);
  EXPECT_EQ(keys, sorted);
  // std::sort needs an irreflexive comparison, so a key must never be less than itself.
  for (const std::string &k : sorted)
    EXPECT_FALSE(json::keyLess(k, k)) << k;
}

// encodeJSONText applies the same sorting and whole-float rules as write, and passing true as its
// second argument selects pretty output.
TEST(JSONWriter, EncodeJSONText) {
  EXPECT_EQ(json::encodeJSONText({{"path", "/vm/list"}, {"n", 1.0}}),
            R"({"n":1,"path":"/vm/list"})");
  EXPECT_EQ(json::encodeJSONText(Value::array({"a"}), true), "[\n  \"a\"\n]");
  EXPECT_EQ(json::encodeJSONText(true), "true");
}

// parseJSONLine and read take the whole string as one JSON text and must agree row by row. Empty,
// cut-off, stray or trailing text gives nothing, while surrounding spaces and a trailing carriage
// return are allowed. Nesting 100 deep parses, but 100000 levels, and even 600 inside an object,
// are refused, so the depth limit lies between them.
TEST(JSONValues, ParseJSONLine) {
  struct Row {
    std::string in;
    std::optional<Value> out;
  };
  const Row rows[] = {
      {"", std::nullopt},
      {"{\"a\":", std::nullopt},
      {"}", std::nullopt},
      {"{\"a\":1} x", std::nullopt},
      {"1", Value(1)},
      {"\"text\"", Value("text")},
      {"null", Value(nullptr)},
      {" {\"jsonrpc\":\"2.0\",\"id\":7} \r", Value({{"jsonrpc", "2.0"}, {"id", 7}})},
      {std::string(100, '[') + std::string(100, ']'),
       Value::parse(std::string(100, '[') + std::string(100, ']'))},
      {std::string(100000, '[') + std::string(100000, ']'), std::nullopt},
      {"{\"a\":" + std::string(600, '[') + std::string(600, ']') + "}", std::nullopt},
      // All the bytes are the text: a NUL ends nothing, and no JSON text holds one.
      {std::string("{\"result\":\"success\"}\0<html>", 28), std::nullopt},
      {std::string("{\"a\":1}\0", 8), std::nullopt},
      {std::string("\0{}", 3), std::nullopt},
      {std::string("[\"a\0b\"]", 7), std::nullopt},
  };
  for (const Row &r : rows) {
    // Only the first 40 bytes go into the message, because some inputs are 200000 bytes long.
    EXPECT_EQ(json::parseJSONLine(r.in), r.out) << r.in.substr(0, 40);
    EXPECT_EQ(json::read(r.in), r.out) << r.in.substr(0, 40);
  }
  // A number with a fraction stays a float and true stays a boolean, so parsing keeps the JSON
  // type.
  const auto two = json::parseJSONLine("2.5");
  ASSERT_TRUE(two);
  EXPECT_TRUE(two->is_number_float());
  EXPECT_TRUE(json::parseJSONLine("true")->is_boolean());
}

// readOrThrow returns the value on success and otherwise throws Value::parse_error with the
// position in its message. A syntax error gives a line and column, and a NUL gives a 1-based byte
// offset, here the byte right after {}.
TEST(JSONValues, ReadOrThrowSaysWhy) {
  EXPECT_EQ(json::readOrThrow(R"({"a":[1]})"), (Value{{"a", {1}}}));
  const struct {
    std::string in;
    std::string why;
  } rows[] = {
      {"<html>", "parse error at line 1, column 1: syntax error while parsing value - invalid "
                 "literal; last read: '<'"},
      {std::string("{}\0<html>", 8),
       "parse error at byte 3: syntax error while parsing value - unexpected NUL byte"},
  };
  for (const auto &r : rows) {
    try {
      json::readOrThrow(r.in);
      // Reached only if no exception was thrown.
      ADD_FAILURE() << "read " << r.in;
    } catch (const Value::parse_error &e) {
      EXPECT_EQ(std::string(e.what()), "[json.exception.parse_error.101] " + r.why);
    }
  }
}

// rawNumber text is written exactly as given, keeping digits beyond any machine integer, trailing
// zeros and the spelling of an exponent.
TEST(JSONWriter, RawNumbersAreWrittenAsGiven) {
  EXPECT_EQ(json::encodeJSONText({{"id", json::rawNumber("123456789012345678901234")},
                                  {"x", json::rawNumber("1.50")}}),
            R"({"id":123456789012345678901234,"x":1.50})");
  EXPECT_EQ(json::write(json::rawNumber("-1E2")), "-1E2");
}

// member gives a pointer to a key's value, or null when the key is absent or the value is not an
// object. extractWholeNumber accepts integers and fraction-free floats only below 1e15 in
// magnitude, so 999999999999999 passes but 1e15, 10^15 as an integer and the uint64 maximum do
// not. extractNumber accepts any number as a double, and extractBool accepts only real booleans.
// Strings, null and a missing member give nothing from all three.
TEST(JSONValues, Extract) {
  const Value args = {{"whole", 999999999999999},
                      {"negative", -999999999999999},
                      {"tooBig", 1e15},
                      {"tooSmall", -1e15},
                      {"bigInt", 1000000000000000},
                      {"floatWhole", 7.0},
                      {"fraction", 7.5},
                      {"flag", false},
                      {"text", "3"},
                      {"null", nullptr},
                      {"unsigned", 18446744073709551615u}};
  struct Row {
    const char *key;
    std::optional<int64_t> whole;
    std::optional<double> number;
    std::optional<bool> flag;
  };
  const Row rows[] = {
      {"whole", 999999999999999, 999999999999999.0, std::nullopt},
      {"negative", -999999999999999, -999999999999999.0, std::nullopt},
      {"tooBig", std::nullopt, 1e15, std::nullopt},
      {"tooSmall", std::nullopt, -1e15, std::nullopt},
      {"bigInt", std::nullopt, 1e15, std::nullopt},
      {"floatWhole", 7, 7.0, std::nullopt},
      {"fraction", std::nullopt, 7.5, std::nullopt},
      {"flag", std::nullopt, std::nullopt, false},
      {"text", std::nullopt, std::nullopt, std::nullopt},
      {"null", std::nullopt, std::nullopt, std::nullopt},
      {"unsigned", std::nullopt, 18446744073709551615.0, std::nullopt},
      {"absent", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Row &r : rows) {
    const Value *v = json::member(args, r.key);
    // The pointer is non-null exactly when the object has the key, so the absent row checks how
    // every extractor handles null.
    EXPECT_EQ(v != nullptr, args.contains(r.key)) << r.key;
    EXPECT_EQ(json::extractWholeNumber(v), r.whole) << r.key;
    EXPECT_EQ(json::extractNumber(v), r.number) << r.key;
    EXPECT_EQ(json::extractBool(v), r.flag) << r.key;
  }
  // Neither 1 nor "yes" is a boolean, and NaN is not a whole number even though it is a number.
  const Value one = 1, yes = "yes", t = true, notFinite = nan;
  EXPECT_EQ(json::extractBool(&one), std::nullopt);
  EXPECT_EQ(json::extractBool(&yes), std::nullopt);
  EXPECT_EQ(json::extractBool(&t), true);
  EXPECT_EQ(json::extractWholeNumber(&notFinite), std::nullopt);
  // Looking up a key in an array gives null instead of failing.
  EXPECT_EQ(json::member(Value::array({1}), "a"), nullptr);
}

// For doubles, formatNumberText matches the writer's output: no decimal point on whole values,
// shortest text otherwise, and no exponent even for 1e20.
TEST(JSONValues, FormatNumberText) {
  struct Row {
    double in;
    std::string out;
  };
  const Row rows[] = {{10, "10"}, {0.25, "0.25"}, {-1, "-1"},     {65535, "65535"},
                      {2.0, "2"}, {0.1, "0.1"},   {-0.5, "-0.5"}, {1e20, "100000000000000000000"}};
  for (const Row &r : rows)
    EXPECT_EQ(json::formatNumberText(r.in), r.out) << r.in;
}

} // namespace
