#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "client/net/http.hpp"
#include "test_server.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The request's path, echoed back as the body.
std::string echoPath(const std::string &request) {
  auto start = request.find(' ') + 1;
  return TestServer::answer(200, request.substr(start, request.find(' ', start) - start));
}

TEST(HTTP, SendsTheRequestAndReturnsStatusBodyAndHeaders) {
  TestServer server([](const std::string &) {
    return "HTTP/1.1 201 Created\r\nX-Extra: yes\r\nContent-Length: 2\r\n\r\nok";
  });
  http::Request r;
  r.url = server.url("/p?q=1");
  r.method = "POST";
  r.headers = {{"X-Auth-Token", "tok"}, {"Content-Type", "application/json"}};
  r.body = "{\"a\":1}";
  http::Reply reply = http::send(r);
  ASSERT_FALSE(reply.error) << reply.error->description;
  EXPECT_EQ(reply.status, 201);
  EXPECT_EQ(reply.body, "ok");
  EXPECT_EQ(reply.header("x-extra"), "yes");
  std::string seen = server.lastRequest();
  EXPECT_TRUE(seen.starts_with("POST /p?q=1 HTTP/1.1\r\n")) << seen;
  EXPECT_NE(seen.find("\r\nX-Auth-Token: tok\r\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("\r\nAccept-Encoding: "), std::string::npos) << seen;
}

TEST(HTTP, AnEmptyBodyIsStillABody) {
  TestServer server([](const std::string &) { return TestServer::answer(204, ""); });
  http::Reply reply = http::send({.url = server.url("/")});
  ASSERT_FALSE(reply.error);
  EXPECT_EQ(reply.status, 204);
  EXPECT_EQ(reply.body, "");
}

TEST(HTTP, TransportErrorsHaveAKindAndNoQuery) {
  // A port nothing listens on: bind one, then close it.
  int port;
  {
    TestServer gone([](const std::string &) { return std::string("x"); });
    port = gone.port();
  }
  http::Reply refused = http::send(
      {.url = "http://127.0.0.1:" + std::to_string(port) + "/vm/start?name=secret-value"});
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->kind, http::ErrorKind::CannotConnect);
  EXPECT_EQ(refused.error->description.find("secret-value"), std::string::npos);

  TestServer closes([](const std::string &) { return std::string("\r\n"); });
  http::Reply lost = http::send({.url = closes.url("/x?token=secret-value")});
  ASSERT_TRUE(lost.error);
  EXPECT_NE(lost.error->kind, http::ErrorKind::TimedOut);
  EXPECT_EQ(lost.error->description.find("secret-value"), std::string::npos);

  http::Reply unknown =
      http::send({.url = "http://no-such-host.invalid:1/?k=secret-value", .timeout = 5s});
  ASSERT_TRUE(unknown.error);
  EXPECT_EQ(unknown.error->kind, http::ErrorKind::HostNotFound);
}

TEST(HTTP, ALineBreakInAHeaderIsRefusedBeforeSending) {
  TestServer server(echoPath);
  http::Reply reply =
      http::send({.url = server.url("/"), .headers = {{"X-Auth-Token", "a\r\nX: y"}}});
  ASSERT_TRUE(reply.error);
  EXPECT_EQ(reply.error->kind, http::ErrorKind::Other);
  EXPECT_EQ(server.requests().size(), 0u);
}

TEST(HTTP, ASilentServerTimesOutAfterTheIdleTimeout) {
  TestServer server([](const std::string &) { return std::string(); });
  auto start = Clock::now();
  http::Reply reply = http::send({.url = server.url("/"), .timeout = 400ms});
  auto took = Clock::now() - start;
  ASSERT_TRUE(reply.error);
  EXPECT_EQ(reply.error->kind, http::ErrorKind::TimedOut);
  EXPECT_GE(took, 380ms);
  EXPECT_LT(took, 3s);
}

TEST(HTTP, ASlowButAnsweringServerIsNotCutShort) {
  TestServer server(echoPath, 300ms);
  http::Reply reply = http::send({.url = server.url("/slow"), .timeout = 1s});
  ASSERT_FALSE(reply.error) << reply.error->description;
  EXPECT_EQ(reply.body, "/slow");
}

TEST(HTTP, CancelFromAnotherThreadEndsTheRequestAtOnce) {
  TestServer server([](const std::string &) { return std::string(); });
  auto cancellation = std::make_shared<http::Cancellation>();
  auto start = Clock::now();
  auto pending = std::async(std::launch::async, [&] {
    return http::send({.url = server.url("/"), .cancellation = cancellation});
  });
  std::this_thread::sleep_for(200ms);
  cancellation->cancel();
  http::Reply reply = pending.get();
  ASSERT_TRUE(reply.error);
  EXPECT_EQ(reply.error->kind, http::ErrorKind::Cancelled);
  EXPECT_LT(Clock::now() - start, 2s);
  // It stays cancelled: the next request with it is not sent.
  size_t before = server.requests().size();
  EXPECT_EQ(http::send({.url = server.url("/"), .cancellation = cancellation}).error->kind,
            http::ErrorKind::Cancelled);
  EXPECT_EQ(server.requests().size(), before);
}

TEST(HTTP, ManyThreadsSendAtOnce) {
  TestServer server(echoPath, 20ms);
  std::vector<std::future<bool>> results;
  for (int t = 0; t < 8; ++t)
    results.push_back(std::async(std::launch::async, [&, t] {
      for (int i = 0; i < 5; ++i) {
        std::string path = "/t" + std::to_string(t) + "/" + std::to_string(i);
        http::Reply r = http::send({.url = server.url(path)});
        if (r.error || r.status != 200 || r.body != path)
          return false;
      }
      return true;
    }));
  for (auto &r : results)
    EXPECT_TRUE(r.get());
  EXPECT_EQ(server.requests().size(), 40u);
}

TEST(HTTP, TheSharedSessionIsOne) {
  std::vector<std::future<http::Session *>> seen;
  for (int i = 0; i < 8; ++i)
    seen.push_back(std::async(std::launch::async, [] {
      auto &box = http::sharedSession();
      std::lock_guard guard(box.lock);
      return box.value.get();
    }));
  http::Session *first = seen[0].get();
  EXPECT_NE(first, nullptr);
  for (size_t i = 1; i < seen.size(); ++i)
    EXPECT_EQ(seen[i].get(), first);
}

} // namespace
