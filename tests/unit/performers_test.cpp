#include <gtest/gtest.h>

#include <cmath>

#include "client/net/performers.hpp"
#include "client/output/printers.hpp"
#include "test_server.hpp"

namespace {

bool has(const std::string &request, const std::string &text) {
  return request.find(text) != std::string::npos;
}

TEST(SendRequest, ReturnsStatusAndBodyWhateverTheStatus) {
  TestServer server([](const std::string &) { return TestServer::answer(500, "broken"); });
  RequestResult r = sendRequest(server.url("/settings/list?x=1"), "tok", "GET");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body, "broken");
  std::string seen = server.lastRequest();
  EXPECT_TRUE(seen.starts_with("GET /settings/list?x=1 HTTP/1.1\r\n")) << seen;
  EXPECT_TRUE(has(seen, "\r\nX-Auth-Token: tok\r\n")) << seen;
  EXPECT_FALSE(has(seen, "Content-Type")) << seen;
}

TEST(SendRequest, SendsAJSONBodyWithItsType) {
  TestServer server([](const std::string &) { return TestServer::answer(200, "{}"); });
  RequestResult r = sendRequest(server.url("/settings/update"), "tok", "POST",
                                nlohmann::json{{"b", 1}, {"a", 2.0}, {"url", "http://x/y"}});
  EXPECT_EQ(r.status, 200);
  std::string seen = server.lastRequest();
  EXPECT_TRUE(seen.starts_with("POST /settings/update HTTP/1.1\r\n")) << seen;
  EXPECT_TRUE(has(seen, "\r\nContent-Type: application/json\r\n")) << seen;
  EXPECT_TRUE(seen.ends_with("\r\n\r\n{\"a\":2,\"b\":1,\"url\":\"http://x/y\"}")) << seen;
}

TEST(SendRequest, ThrowsWhenNoAnswerArrives) {
  TestServer closes([](const std::string &) { return std::string("\r\n"); });
  EXPECT_THROW(sendRequest(closes.url("/x"), "tok", "GET"), http::TransportFailure);
  TestServer unused([](const std::string &) { return TestServer::answer(200, "{}"); });
  EXPECT_THROW(sendRequest(unused.url("/x"), "tok", "POST", nlohmann::json{{"n", std::nan("")}}),
               std::runtime_error);
  EXPECT_EQ(unused.requests().size(), 0u);
}

TEST(PerformMethodRequest, SendsTheMethodWithAnEmptyBodyAndPrintsATokenResult) {
  TestServer server(
      [](const std::string &) { return TestServer::answer(200, R"({"result":"Success"})"); });
  testing::internal::CaptureStdout();
  performMethodRequest(server.url("/api/tokens/revoke?id=a%20b"), "tok", "DELETE");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "✓ Success.\n");
  std::string seen = server.lastRequest();
  EXPECT_TRUE(seen.starts_with("DELETE /api/tokens/revoke?id=a%20b HTTP/1.1\r\n")) << seen;
  EXPECT_TRUE(has(seen, "\r\nContent-Length: 0\r\n")) << seen;
  EXPECT_FALSE(has(seen, "Content-Type")) << seen;
}

http::Reply answer(long status, std::optional<std::string> body) {
  http::Reply r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

http::Reply transportError() {
  http::Reply r;
  r.error = http::TransportError{http::ErrorKind::TimedOut, "The request timed out."};
  return r;
}

std::string printed(const std::function<void()> &print) {
  testing::internal::CaptureStdout();
  print();
  return testing::internal::GetCapturedStdout();
}

TEST(Printers, TokenResults) {
  const struct {
    http::Reply reply;
    std::string out;
  } rows[] = {
      {transportError(), "❌ API error: The request timed out.\n"},
      {answer(0, std::nullopt), "❌ Invalid response\n"},
      {answer(200, std::nullopt), "❌ Invalid response\n"},
      {answer(403, R"({"message":"forbidden"})"), "❌ HTTP 403: forbidden\n"},
      {answer(200, R"({"result":"SUCCESS","message":"x"})"), "✓ Success.\n"},
      {answer(200, R"({"result":"error","message":"expired"})"), "✗ expired\n"},
      {answer(200, R"({"result":"error"})"), "✗ {\"result\":\"error\"}\n"},
      {answer(200, R"({"message":"no result"})"), "{\"message\":\"no result\"}\n"},
      {answer(200, "plain"), "plain\n"},
  };
  for (const auto &row : rows)
    EXPECT_EQ(printed([&] { printTokenResult(row.reply); }), row.out) << row.out;
}

TEST(Printers, ListItems) {
  const struct {
    http::Reply reply;
    const char *format;
    std::string out;
  } rows[] = {
      {answer(200, R"({"snapshots":["a","b c"]})"), "text", "a\nb c\n"},
      {answer(200, R"({"snapshots":[]})"), "text", "(none)\n"},
      {answer(200, R"({"other":[]})"), "text", "{\"other\":[]}\n"},
      {answer(200, R"({"snapshots":[1]})"), "text", "{\"snapshots\":[1]}\n"},
      {answer(200, R"({"result":"error","message":"locked"})"), "text", "❌ locked\n"},
      {answer(200, R"({"snapshots":["a"]})"), "json", "{\"snapshots\":[\"a\"]}\n"},
      {answer(200, R"({"snapshots":["a"]})"), "JSON", "a\n"},
      {answer(500, "oops"), "json",
       R"({"message":"HTTP 500: oops","result":"error"})"
       "\n"},
      {answer(500, "oops"), "text", "❌ HTTP 500: oops\n"},
      {answer(200, std::nullopt), "text", "❌ Empty response\n"},
      {answer(0, std::nullopt), "json", "❌ Invalid HTTP response\n"},
      {transportError(), "json", "❌ API error: The request timed out.\n"},
  };
  for (const auto &row : rows)
    EXPECT_EQ(printed([&] { printListItems(row.reply, row.format, "snapshots"); }), row.out)
        << row.out;
}

TEST(Printers, VMState) {
  const struct {
    http::Reply reply;
    std::string out;
  } rows[] = {
      {answer(200, R"({"state":"running","message":"m"})"), "running\n"},
      {answer(200, R"({"message":"only a message"})"), "only a message\n"},
      {answer(200, "{}"), "unknown\n"},
      {answer(200, R"({"state":3})"), "unknown\n"},
      {answer(200, R"({"result":"error","message":"no VM"})"), "❌ no VM\n"},
      {answer(200, R"({"result":"Error","message":"no VM"})"), "no VM\n"},
      {answer(200, "[]"), "[]\n"},
      {answer(404, R"({"message":"VM not found"})"), "❌ HTTP 404: VM not found\n"},
  };
  for (const auto &row : rows)
    EXPECT_EQ(printed([&] { printVMState(row.reply); }), row.out) << row.out;
}

} // namespace
