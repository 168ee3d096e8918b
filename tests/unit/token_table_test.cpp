#include <gtest/gtest.h>

#include "client/output/token_table.hpp"

namespace {

std::string printed(std::string body) {
  http::Reply reply;
  reply.status = 200;
  reply.body = std::move(body);
  testing::internal::CaptureStdout();
  printTokenTable(reply);
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// The table of one token whose row is `line`, with those column widths.
std::string table(const std::string &line, size_t labelWidth, size_t vmsWidth) {
  std::string rule;
  for (size_t i = 0; i < labelWidth + vmsWidth + 64; ++i)
    rule += "─";
  auto pad = [](std::string text, size_t width) {
    return text + std::string(width - text.size(), ' ');
  };
  std::string header = pad("TOKEN ID", 38) + "  " + pad("LABEL", labelWidth) +
                       pad("VMs", vmsWidth) + pad("SCOPE", 12) + "STATUS";
  return rule + "\n" + header + "\n" + rule + "\n" + line + "\n" + rule + "\n1 token\n";
}

// LABEL and VMs are measured and padded in user-perceived characters and never
// cut; TOKEN ID and SCOPE are cut to their widths.
TEST(PrintTokenTable, WidthsAndPadding) {
  struct Row {
    std::string token;
    std::string line;
    size_t labelWidth;
  };
  const std::string id(38, 'i');
  const Row rows[] = {
      {R"({"tokenId":"t","label":"CI","vmNames":["a","b"],"scope":"operator","status":"ok"})",
       "t" + std::string(37, ' ') + "  CI      a,b   operator    ok", 8},
      // "e" + U+0301 is one character and two code units: width 9 + 2 = 11, two spaces of padding.
      {R"({"tokenId":"t","label":"Cafe\u0301 team"})",
       "t" + std::string(37, ' ') + "  Cafe\u0301 team  " + std::string(6 + 12, ' '), 11},
      // CR LF is one character: width 5 + 2 = 7 is below the minimum 8.
      {R"({"tokenId":"t","label":"ab\r\ncd"})",
       "t" + std::string(37, ' ') + "  ab\r\ncd   " + std::string(6 + 12, ' '), 8},
      // Four surrogate pairs: six characters in ten code units, width 6 + 2 = 8, two spaces.
      {R"({"tokenId":"t","label":"\ud83d\ude80\ud83d\ude80\ud83d\ude80\ud83d\ude80ab"})",
       "t" + std::string(37, ' ') + "  🚀🚀🚀🚀ab  " + std::string(6 + 12, ' '), 8},
      // The widest VMs decide their width in characters, too: "é,👍🏽" is three, width 5 < 6.
      {R"({"tokenId":"t","vmNames":["e\u0301","\ud83d\udc4d\ud83c\udffd"]})",
       "t" + std::string(37, ' ') + "  " + std::string(8, ' ') + "e\u0301,👍🏽   " +
           std::string(12, ' '),
       8},
      {R"({"tokenId":")" + id + R"(xyz","scope":"administrators","vmNames":"*"})",
       id + "  " + std::string(8 + 6, ' ') + "administrato", 8},
      {R"({"tokenId":5,"label":["x"],"vmNames":["a",1],"scope":null,"status":true})",
       std::string(38 + 2 + 8 + 6 + 12, ' '), 8},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(printed(R"({"tokens":[)" + r.token + "]}"), table(r.line, r.labelWidth, 6))
        << r.token;
  }
}

} // namespace
