/*
 * Runs http::send against loopback servers: TestServer answers each request through a callback,
 * and KeepAliveServer holds connections open to check reuse. The cases cover request framing and
 * response bodies in chunked, close-delimited and compressed forms. They also cover size limits,
 * the rules for reusing a kept connection, transport error kinds whose descriptions leave out the
 * query, and header injection. Idle timeouts, cancellation, concurrent sends and the single shared
 * session are checked last.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <atomic>
#include <future>
#include <thread>

#include "client/net/http.hpp"
#include "test_server.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The request's path, echoed back as the body.
std::string echoPath(const std::string &request) {
  // The path lies between the first and second spaces of the request line: "GET /slow HTTP/1.1"
  // echoes "/slow".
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
  // The lookup by the lower-case name finds the header the server sent as "X-Extra", so header
  // names match regardless of case.
  EXPECT_EQ(reply.header("x-extra"), "yes");
  std::string seen = server.lastRequest();
  EXPECT_TRUE(seen.starts_with("POST /p?q=1 HTTP/1.1\r\n")) << seen;
  EXPECT_NE(seen.find("\r\nX-Auth-Token: tok\r\n"), std::string::npos) << seen;
  // send adds an Accept-Encoding header itself; the caller passed none.
  EXPECT_NE(seen.find("\r\nAccept-Encoding: "), std::string::npos) << seen;
}

// `text` compressed: gzip (window bits 31), zlib-wrapped deflate (15) or raw deflate (-15).
std::string compressed(const std::string &text, int windowBits) {
  z_stream z{};
  // windowBits picks the wrapper: 31 is 15 plus 16 for gzip, 15 gives the zlib wrapper, and a
  // negative value gives raw deflate.
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives the largest output a single Z_FINISH call can produce, so one deflate call
  // is enough; the string is then cut to total_out.
  std::string out(deflateBound(&z, text.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef *>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string encoded(const std::string &coding, const std::string &body) {
  return "HTTP/1.1 200 OK\r\nContent-Encoding: " + coding +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(HTTP, AnswersAreFramedAndDecodedAsTheServerSendsThem) {
  const std::string text = "{\"result\":\"success\",\"message\":\"Started\"}";
  const std::string gzip = compressed(text, 31);
  // Each row is one raw server answer. Rows with a body must decode to it, and the others must
  // fail with the description listed in failures.
  struct Row {
    std::string name, answer;
    std::optional<std::string> body; // else the transport error's description
  } rows[] = {
      {"chunked",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n",
       "abcde"},
      {"interim answer first",
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", "ok"},
      {"body to the end of the connection", "HTTP/1.0 200 OK\r\n\r\nuntil close", "until close"},
      {"gzip", encoded("gzip", gzip), text},
      {"deflate, zlib-wrapped", encoded("deflate", compressed(text, 15)), text},
      {"deflate, raw", encoded("deflate", compressed(text, -15)), text},
      {"identity", encoded("identity", text), text},
      {"two codings", encoded("gzip, identity", gzip), text},
      {"an unknown coding", encoded("br", text), std::nullopt},
      {"broken gzip", encoded("gzip", gzip.substr(0, gzip.size() / 2) + "xxxx"), std::nullopt},
      {"a declared length past the cap", "HTTP/1.1 200 OK\r\nContent-Length: 999999999999\r\n\r\n",
       std::nullopt},
      {"not HTTP", "garbage\r\n\r\n", std::nullopt},
      {"an empty encoded body", encoded("gzip", ""), ""},
      {"a header field past 64 KiB",
       "HTTP/1.1 200 OK\r\nX-Pad: " + std::string(70000, 'p') + "\r\nContent-Length: 0\r\n\r\n",
       std::nullopt},
      {"a trailer field past 64 KiB",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\nX-Pad: " +
           std::string(70000, 'p') + "\r\n\r\n",
       std::nullopt},
      {"a chunk line past the header share",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2;x=" + std::string(2 << 20, 'e') +
           "\r\nok\r\n0\r\n\r\n",
       std::nullopt},
  };
  // An oversized chunk-size line counts against the response size, while an oversized trailer line
  // counts as a header field.
  const std::map<std::string, std::string> failures = {
      {"an unknown coding", "The server's reply has an unknown content encoding."},
      {"broken gzip", "The server's reply could not be decompressed."},
      {"a declared length past the cap", "The response is too large."},
      {"not HTTP", "The server's reply is not HTTP."},
      {"a header field past 64 KiB", "A header field of the server's reply is too large."},
      {"a trailer field past 64 KiB", "A header field of the server's reply is too large."},
      {"a chunk line past the header share", "The response is too large."},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // The callback ignores the request and returns the row's bytes, so malformed answers reach
    // send exactly as written.
    TestServer server([&](const std::string &) { return row.answer; });
    http::Reply reply = http::send({.url = server.url("/x")});
    if (row.body) {
      ASSERT_FALSE(reply.error) << reply.error->description;
      EXPECT_EQ(reply.status, 200);
      EXPECT_EQ(reply.body, row.body);
    } else {
      ASSERT_TRUE(reply.error);
      // All framing and decoding failures share the kind Other; only the description tells them
      // apart.
      EXPECT_EQ(reply.error->kind, http::ErrorKind::Other);
      EXPECT_EQ(reply.error->description, failures.at(row.name));
    }
  }
}

// Answers the requests on each connection it accepts in turn with `answers`
// (one after another, across connections), and counts the connections and
// requests. After an answer holding "X-Then-Close" the server closes its
// connection unasked; an empty answer closes it without answering.
class KeepAliveServer {
public:
  // answers_ is built before thread_ starts because members are initialised in declaration order
  // and thread_ is declared last.
  explicit KeepAliveServer(std::vector<std::string> answers)
      : answers_(std::move(answers)), thread_([this] { run(); }) {}
  ~KeepAliveServer() {
    stop_ = true;
    thread_.join();
  }
  std::string url(const std::string &path) const {
    return "http://127.0.0.1:" + std::to_string(listener_.port()) + path;
  }
  int connections() const { return connections_; }
  int requests() const { return requests_; }
  // Waits (a little) until the server has closed `n` connections.
  void awaitClosed(int n) const {
    // Tries at most 200 times with 5 ms sleeps, about one second, and returns even if the count is
    // never reached.
    for (int i = 0; i < 200 && closed_ < n; ++i)
      std::this_thread::sleep_for(5ms);
  }

private:
  void run() {
    size_t next = 0;
    while (!stop_) {
      pollfd p{listener_.fd(), POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0)
        continue;
      int fd = ::accept(listener_.fd(), nullptr, nullptr);
      ++connections_;
      std::string seen;
      char chunk[4096];
      // Answers are used up across connections. Once all are gone, a newly accepted connection is
      // closed at once without being read.
      while (!stop_ && next < answers_.size()) {
        pollfd c{fd, POLLIN, 0};
        // The 20 ms poll lets the loop notice stop_; on a timeout it keeps waiting on the same
        // connection.
        if (::poll(&c, 1, 20) <= 0)
          continue;
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0)
          break;
        seen.append(chunk, static_cast<size_t>(n));
        // A request counts as complete at the blank line; request bodies are not read.
        if (seen.find("\r\n\r\n") == std::string::npos)
          continue;
        seen.clear();
        ++requests_;
        const std::string &answer = answers_[next++];
        (void)!::write(fd, answer.data(), answer.size());
        // An empty answer writes nothing and closes, so the client's request is lost after the
        // server has counted it.
        if (answer.empty() || answer.find("X-Then-Close") != std::string::npos)
          break;
      }
      ::close(fd);
      ++closed_;
    }
  }

  LoopbackListener listener_;
  std::vector<std::string> answers_;
  std::atomic<bool> stop_ = false;
  // These counters are atomic because the test thread reads them while run updates them.
  std::atomic<int> connections_ = 0, requests_ = 0, closed_ = 0;
  std::thread thread_;
};

TEST(HTTP, AConnectionTheServerKeepsServesTheNextRequest) {
  const std::string kept = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nkept";
  KeepAliveServer server({kept, kept, kept});
  for (int i = 0; i < 3; ++i) {
    http::Reply reply = http::send({.url = server.url("/k")});
    ASSERT_FALSE(reply.error) << reply.error->description;
    EXPECT_EQ(reply.body, "kept");
  }
  // All three requests went over the one connection.
  EXPECT_EQ(server.connections(), 1);
}

TEST(HTTP, AKeptConnectionTheServerClosedIsReplacedUnseen) {
  KeepAliveServer server({"HTTP/1.1 200 OK\r\nContent-Length: 3\r\nX-Then-Close: 1\r\n\r\none",
                          "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\ntwo"});
  EXPECT_EQ(http::send({.url = server.url("/1")}).body, "one");
  // Waiting until the server has closed means send meets a dead kept connection and must open a
  // new one without reporting an error.
  server.awaitClosed(1);
  http::Reply second = http::send({.url = server.url("/2")});
  ASSERT_FALSE(second.error) << second.error->description;
  EXPECT_EQ(second.body, "two");
  EXPECT_EQ(server.connections(), 2);
}

TEST(HTTP, ARequestLostOnAKeptConnectionIsNotSentAgain) {
  // The server may have acted on it before closing: the caller hears of the failure.
  KeepAliveServer server({"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\none", ""});
  EXPECT_EQ(http::send({.url = server.url("/1")}).body, "one");
  // This request goes out on the kept connection, which the server counts and then closes
  // unanswered. send reports ConnectionLost instead of resending on a new connection.
  http::Reply second = http::send({.url = server.url("/vm/start?name=a")});
  ASSERT_TRUE(second.error);
  EXPECT_EQ(second.error->kind, http::ErrorKind::ConnectionLost);
  // The pause gives any resend time to reach the server before the counts are read.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(server.requests(), 2);
  EXPECT_EQ(server.connections(), 1);
}

TEST(HTTP, AnEmptyBodyIsStillABody) {
  TestServer server([](const std::string &) { return TestServer::answer(204, ""); });
  http::Reply reply = http::send({.url = server.url("/")});
  ASSERT_FALSE(reply.error);
  EXPECT_EQ(reply.status, 204);
  // The body is an empty string, not an absent one.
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
  // The description must not contain the query, which can carry values such as tokens.
  EXPECT_EQ(refused.error->description.find("secret-value"), std::string::npos);

  // Answering with only a CRLF gives no valid reply; the exact kind may vary, but it must not be a
  // timeout.
  TestServer closes([](const std::string &) { return std::string("\r\n"); });
  http::Reply lost = http::send({.url = closes.url("/x?token=secret-value")});
  ASSERT_TRUE(lost.error);
  EXPECT_NE(lost.error->kind, http::ErrorKind::TimedOut);
  EXPECT_EQ(lost.error->description.find("secret-value"), std::string::npos);

  // The .invalid top-level domain is reserved and never resolves, so this case does not depend on
  // the network.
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
  // Against a silent server the call ends near the 400 ms timeout; the 380 ms floor allows for
  // timer slack and the 3 s ceiling only guards against a hang.
  http::Reply reply = http::send({.url = server.url("/"), .timeout = 400ms});
  auto took = Clock::now() - start;
  ASSERT_TRUE(reply.error);
  EXPECT_EQ(reply.error->kind, http::ErrorKind::TimedOut);
  EXPECT_GE(took, 380ms);
  EXPECT_LT(took, 3s);
}

TEST(HTTP, ASlowButAnsweringServerIsNotCutShort) {
  // The server is given 300 ms, below the 1 s timeout, so the echoed path must come back whole.
  TestServer server(echoPath, 300ms);
  http::Reply reply = http::send({.url = server.url("/slow"), .timeout = 1s});
  ASSERT_FALSE(reply.error) << reply.error->description;
  EXPECT_EQ(reply.body, "/slow");
}

TEST(HTTP, CancelFromAnotherThreadEndsTheRequestAtOnce) {
  TestServer server([](const std::string &) { return std::string(); });
  auto cancellation = std::make_shared<http::Cancellation>();
  auto start = Clock::now();
  // send runs on another thread against a silent server while this thread cancels it after 200 ms.
  auto pending = std::async(std::launch::async, [&] {
    return http::send({.url = server.url("/"), .cancellation = cancellation});
  });
  std::this_thread::sleep_for(200ms);
  cancellation->cancel();
  http::Reply reply = pending.get();
  ASSERT_TRUE(reply.error);
  EXPECT_EQ(reply.error->kind, http::ErrorKind::Cancelled);
  // Finishing well under 2 s shows that cancel ends the wait instead of leaving it to a timeout.
  EXPECT_LT(Clock::now() - start, 2s);
  // It stays cancelled: the next request with it is not sent.
  size_t before = server.requests().size();
  EXPECT_EQ(http::send({.url = server.url("/"), .cancellation = cancellation}).error->kind,
            http::ErrorKind::Cancelled);
  EXPECT_EQ(server.requests().size(), before);
}

TEST(HTTP, ManyThreadsSendAtOnce) {
  // Eight threads each send five requests, 40 in all. Each body must echo its own path, so replies
  // never cross between threads.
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
      // The pointer is read under the box's lock, as any user of the shared session would read it.
      auto &box = http::sharedSession();
      std::lock_guard guard(box.lock);
      return box.value.get();
    }));
  http::Session *first = seen[0].get();
  EXPECT_NE(first, nullptr);
  // Every thread sees the same Session pointer, so the shared session is created only once.
  for (size_t i = 1; i < seen.size(); ++i)
    EXPECT_EQ(seen[i].get(), first);
}

} // namespace
