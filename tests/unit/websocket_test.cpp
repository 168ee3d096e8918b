/*
 * Tests websocket::Connection against a scripted peer on the loopback address. Peer accepts one
 * connection and runs a script that speaks raw HTTP and frames through the helpers here, while the
 * client opens, receives and closes. Tests join the peer before reading what its script recorded,
 * and some call close from a second thread to interrupt a waiting open or receive.
 */
#include "client/net/websocket.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include "client/net/http.hpp"
#include "test_server.hpp"

namespace {

using namespace std::chrono_literals;

// One peer on 127.0.0.1 that runs `script` on the first connection it accepts.
class Peer {
public:
  // listener_ is declared before thread_, so it exists before the thread calls accept. If accept
  // fails, as it does after finish, the script does not run.
  explicit Peer(std::function<void(int fd)> script)
      : thread_([this, script = std::move(script)] {
          int fd = accept(listener_.fd(), nullptr, nullptr);
          if (fd < 0)
            return;
          script(fd);
          close(fd);
        }) {}
  ~Peer() { finish(); }
  // Waits for the script to end (stops waiting for a connection).
  void finish() {
    // Shutting the listener down makes an accept that is still waiting fail, so join cannot hang
    // when no client connects.
    shutdown(listener_.fd(), SHUT_RDWR);
    if (thread_.joinable())
      thread_.join();
  }
  websocket::Target target() const {
    return {false, "127.0.0.1", listener_.port(), "/ws/logs/vm?token=t"};
  }

private:
  LoopbackListener listener_;
  std::thread thread_;
};

void sendAll(int fd, const std::string &bytes) {
  for (size_t done = 0; done < bytes.size();) {
    // MSG_NOSIGNAL turns a write to a closed client into an error instead of SIGPIPE. An error or
    // a zero-byte send ends the loop quietly.
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0)
      return;
    done += static_cast<size_t>(n);
  }
}

std::string readExactly(int fd, size_t count) {
  std::string out(count, '\0');
  for (size_t done = 0; done < count;) {
    ssize_t n = recv(fd, out.data() + done, count - done, 0);
    // On end of stream or an error, the bytes read so far are returned, so callers detect a hangup
    // by the shorter result.
    if (n <= 0)
      return out.substr(0, done);
    done += static_cast<size_t>(n);
  }
  return out;
}

// The upgrade request's head.
std::string readRequest(int fd) {
  std::string head;
  while (head.find("\r\n\r\n") == std::string::npos) {
    // Reading one byte at a time leaves everything after the blank line unread for the frames that
    // follow.
    std::string c = readExactly(fd, 1);
    if (c.empty())
      break;
    head += c;
  }
  return head;
}

std::string acceptKey(const std::string &request) {
  const std::string marker = "Sec-WebSocket-Key: ";
  size_t at = request.find(marker) + marker.size();
  std::string key = request.substr(at, request.find("\r\n", at) - at);
  // The accept value is the Base64 of the SHA-1 of the client's key joined with this fixed string.
  // The 20 digest bytes encode to 28 characters, well within the buffer.
  key += "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char *>(key.data()), key.size(), digest);
  unsigned char encoded[64];
  int n = EVP_EncodeBlock(encoded, digest, SHA_DIGEST_LENGTH);
  return std::string(reinterpret_cast<char *>(encoded), static_cast<size_t>(n));
}

// Reads the upgrade request, accepts it and returns it.
std::string answerUpgrade(int fd) {
  std::string request = readRequest(fd);
  sendAll(fd, "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Accept: " +
                  acceptKey(request) + "\r\n\r\n");
  return request;
}

std::string frame(int opcode, const std::string &payload) {
  // Sets the final-fragment bit and writes the length into the single length byte, unmasked as a
  // server's frames are.
  std::string out{static_cast<char>(0x80 | opcode), static_cast<char>(payload.size())};
  return out + payload;
}

// A client frame (masked, short): opcode and unmasked payload.
std::pair<int, std::string> readFrame(int fd) {
  std::string head = readExactly(fd, 2);
  if (head.size() < 2)
    return {-1, ""};
  size_t length = static_cast<unsigned char>(head[1]) & 0x7f;
  std::string mask = readExactly(fd, 4);
  std::string payload = readExactly(fd, length);
  for (size_t i = 0; i < payload.size(); ++i)
    payload[i] = static_cast<char>(payload[i] ^ mask[i % 4]);
  return {static_cast<unsigned char>(head[0]) & 0x0f, payload};
}

const websocket::Error *errorOf(const std::variant<std::monostate, websocket::Error> &r) {
  return std::get_if<websocket::Error>(&r);
}

TEST(WebSocket, ReceivesTextAndBinaryMessagesThenTheServersClose) {
  std::string request;
  Peer peer([&](int fd) {
    request = answerUpgrade(fd);
    // Sends a text frame, a binary frame and a close frame. The close frame holds the same two
    // bytes that close(1000) sends in a later test.
    sendAll(fd, frame(1, "{\"a\":1}") + frame(2, std::string("\0\1", 2)) + frame(8, "\x03\xe8"));
    readFrame(fd); // the client's answer to the close
  });
  websocket::Connection c;
  ASSERT_EQ(errorOf(c.open(peer.target())), nullptr);
  auto first = std::get<websocket::Message>(c.receive());
  auto second = std::get<websocket::Message>(c.receive());
  EXPECT_EQ(std::make_pair(first.binary, first.data),
            std::make_pair(false, std::string("{\"a\":1}")));
  EXPECT_EQ(std::make_pair(second.binary, second.data),
            std::make_pair(true, std::string("\0\1", 2)));
  EXPECT_EQ(std::get<websocket::Error>(c.receive()).kind, websocket::ErrorKind::Closed);
  // Joining the peer first ensures its thread has finished writing request before the request is
  // read.
  peer.finish();
  // rfind from position 0 tests that the request begins with this line.
  EXPECT_EQ(request.rfind("GET /ws/logs/vm?token=t HTTP/1.1\r\n", 0), 0u);
  EXPECT_NE(request.find("Host: 127.0.0.1:"), std::string::npos);
}

// A frame of `length` payload bytes (64-bit length form), its head only.
std::string bigFrameHead(int opcode, std::uint64_t length) {
  // A length byte of 127 selects the form followed by eight length bytes, most significant first.
  std::string head{static_cast<char>(0x80 | opcode), static_cast<char>(127)};
  for (int shift = 56; shift >= 0; shift -= 8)
    head += static_cast<char>((length >> shift) & 0xff);
  return head;
}

TEST(WebSocket, MessagesHaveTheCapOfReplies) {
  // Larger than the library's own default cap (16 MiB), within ours.
  const std::string large(17 << 20, 'x');
  Peer peer([&](int fd) {
    answerUpgrade(fd);
    sendAll(fd, bigFrameHead(2, large.size()) + large);
    // Past the cap: refused on the frame's head, before any payload.
    sendAll(fd, bigFrameHead(2, http::kMaxReplyBytes + 1));
    // Keeps the connection open until the client sends a frame or hangs up.
    readFrame(fd);
  });
  websocket::Connection c;
  ASSERT_EQ(errorOf(c.open(peer.target())), nullptr);
  auto first = c.receive();
  ASSERT_TRUE(std::holds_alternative<websocket::Message>(first));
  EXPECT_EQ(std::get<websocket::Message>(first).data.size(), large.size());
  auto second = c.receive();
  ASSERT_TRUE(std::holds_alternative<websocket::Error>(second));
  EXPECT_EQ(std::get<websocket::Error>(second).description, "The response is too large.");
  peer.finish();
}

TEST(WebSocket, CloseFromAnotherThreadSendsTheCodeAndEndsTheWaitingReceive) {
  std::pair<int, std::string> closing;
  Peer peer([&](int fd) {
    answerUpgrade(fd);
    closing = readFrame(fd);
    // Echoes the client's close payload back as the server's own close.
    sendAll(fd, frame(8, closing.second));
  });
  websocket::Connection c;
  ASSERT_EQ(errorOf(c.open(peer.target())), nullptr);
  // Calls close from another thread while receive is expected to be blocked waiting.
  std::thread interrupter([&] {
    std::this_thread::sleep_for(100ms);
    c.close(1000);
  });
  auto outcome = c.receive();
  interrupter.join();
  peer.finish();
  // The interrupted receive reports Cancelled, and the peer saw a close frame carrying those two
  // bytes.
  EXPECT_EQ(std::get<websocket::Error>(outcome).kind, websocket::ErrorKind::Cancelled);
  EXPECT_EQ(closing, std::make_pair(8, std::string("\x03\xe8", 2)));
  c.close(1000); // already closed: returns at once
}

// One case of the parameterised open test. name labels it, script drives the peer, and kind and
// description are the error open must report.
struct OpenFailure {
  const char *name;
  std::function<void(int)> script;
  websocket::ErrorKind kind;
  const char *description;
};

class WebSocketOpen : public testing::TestWithParam<OpenFailure> {};

TEST_P(WebSocketOpen, ReportsWhyTheStreamCouldNotBeSetUp) {
  Peer peer(GetParam().script);
  websocket::Connection c;
  // The 300 ms limit makes the silent cases end quickly.
  auto outcome = c.open(peer.target(), 300ms);
  const websocket::Error *error = errorOf(outcome);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->kind, GetParam().kind);
  EXPECT_EQ(error->description, GetParam().description);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, WebSocketOpen,
    testing::Values(
        OpenFailure{"Refused",
                    [](int fd) {
                      readRequest(fd);
                      // A non-101 answer is a refusal, and its status appears in the description.
                      sendAll(fd, "HTTP/1.1 403 Forbidden\r\nContent-Length: 2\r\n\r\nno");
                    },
                    websocket::ErrorKind::Refused, "The server refused the log stream (HTTP 403)."},
        OpenFailure{"WrongAcceptKey",
                    [](int fd) {
                      readRequest(fd);
                      // The status is right, but the accept value does not match the key.
                      sendAll(fd, "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                                  "Connection: Upgrade\r\nSec-WebSocket-Accept: x\r\n\r\n");
                    },
                    websocket::ErrorKind::Refused,
                    "The server's answer to the WebSocket upgrade is not valid."},
        OpenFailure{"Silent",
                    [](int fd) {
                      readRequest(fd);
                      readExactly(fd, 1); // until the client gives up
                    },
                    websocket::ErrorKind::TimedOut, "The request timed out."},
        OpenFailure{"UpgradeAnswerStalls",
                    [](int fd) {
                      readRequest(fd);
                      // The head never reaches its blank line, so open times out while reading it.
                      sendAll(fd, "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n");
                      readExactly(fd, 1); // until the client gives up
                    },
                    websocket::ErrorKind::TimedOut, "The request timed out."},
        OpenFailure{"Hangup", [](int fd) { readRequest(fd); }, websocket::ErrorKind::ConnectionLost,
                    "The network connection was lost."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WebSocket, NoListenerCannotConnect) {
  std::uint16_t port;
  {
    LoopbackListener gone; // the port is free and nobody listens
    port = gone.port();
  }
  websocket::Connection c;
  // Nobody listens on that port, so the connection attempt fails.
  auto error = std::get<websocket::Error>(c.open({false, "127.0.0.1", port, "/"}));
  EXPECT_EQ(error.kind, websocket::ErrorKind::CannotConnect);
  EXPECT_EQ(error.description, "Could not connect to the server.");
}

TEST(WebSocket, CloseDuringOpeningAbandonsIt) {
  Peer peer([](int fd) {
    readRequest(fd);
    readExactly(fd, 1);
  });
  websocket::Connection c;
  std::thread interrupter([&] {
    std::this_thread::sleep_for(100ms);
    c.close(1000);
  });
  auto started = std::chrono::steady_clock::now();
  // Close arrives while open waits on a peer that reads the request and never answers.
  auto outcome = c.open(peer.target());
  interrupter.join();
  // The bound shows that open stopped soon after close, rather than waiting on the silent peer.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  ASSERT_NE(errorOf(outcome), nullptr);
  EXPECT_EQ(errorOf(outcome)->kind, websocket::ErrorKind::Cancelled);
}

} // namespace
