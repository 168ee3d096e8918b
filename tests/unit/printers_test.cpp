#include <gtest/gtest.h>

#include "client/output/printers.hpp"

namespace {

TEST(FormatHTTPError, JSONKeepsObjectsAndArraysAndWrapsEverythingElse) {
  const struct {
    std::string body;
    long status;
    std::string expected;
  } rows[] = {
      {R"({"message":"VM not found"})", 404, R"({"message":"VM not found"})"},
      {R"({"result":"error"})", 500, R"({"result":"error"})"},
      {R"([1,"two"])", 500, R"([1,"two"])"},
      {R"( {"a" : 1} )", 409, R"( {"a" : 1} )"},
      {R"("just a string")", 500, R"({"message":"HTTP 500: \"just a string\"","result":"error"})"},
      {"42", 502, R"({"message":"HTTP 502: 42","result":"error"})"},
      {"null", 502, R"({"message":"HTTP 502: null","result":"error"})"},
      {"Internal error", 500, R"({"message":"HTTP 500: Internal error","result":"error"})"},
      {"", 503, R"({"message":"HTTP 503: ","result":"error"})"},
      {"a/b\n\x01", 500, R"({"message":"HTTP 500: a/b\n\u0001","result":"error"})"},
      {"bad \xFF byte", 500,
       "{\"message\":\"HTTP 500: bad \xEF\xBF\xBD byte\",\"result\":\"error\"}"},
      {R"({"unterminated")", 500, R"({"message":"HTTP 500: {\"unterminated\"","result":"error"})"},
  };
  for (const auto &row : rows)
    EXPECT_EQ(formatHTTPErrorJSON(row.body, row.status), row.expected) << row.body;
}

TEST(FormatHTTPError, TextUsesANonEmptyMessageElseTheBody) {
  const struct {
    std::string body;
    long status;
    std::string expected;
  } rows[] = {
      {R"({"message":"VM not found"})", 404, "❌ HTTP 404: VM not found"},
      {R"({"message":""})", 400, R"(❌ HTTP 400: {"message":""})"},
      {R"({"message":5})", 400, R"(❌ HTTP 400: {"message":5})"},
      {R"(["message"])", 400, R"(❌ HTTP 400: ["message"])"},
      {"Bad gateway", 502, "❌ HTTP 502: Bad gateway"},
      {"", 500, "❌ HTTP 500: "},
      {"\xC3(", 500, "❌ HTTP 500: \xEF\xBF\xBD("},
  };
  for (const auto &row : rows)
    EXPECT_EQ(formatHTTPErrorText(row.body, row.status), row.expected) << row.body;
}

} // namespace
