#pragma once
// A WebSocket client (ws and wss) for the server's streams.
//
// One connection: open it, receive messages one at a time, close it. Every
// operation runs on the connection's own I/O thread; the calls below wait for
// their outcome. `close` may be called from any thread, also while another
// thread waits in `open` or `receive`, which then end.
//
// TLS peers and host names are always verified, against OpenSSL's default
// store or the file / directory named by SSL_CERT_FILE / SSL_CERT_DIR.
// No description ever holds the request target (its query carries the token).

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace websocket {

enum class ErrorKind {
  TimedOut,
  CannotConnect,
  HostNotFound,
  TLS,
  Refused,        // the server answered the upgrade request with another status
  Closed,         // the server closed the stream with a close frame
  ConnectionLost, // the connection broke without a close frame
  Cancelled,      // closed by `close`
  Other
};

struct Error {
  ErrorKind kind = ErrorKind::Other;
  std::string description;
};

struct Target {
  bool secure = false; // wss
  std::string host;    // a name or an IP literal (IPv6 without brackets)
  std::uint16_t port = 0;
  std::string resource; // path and query, already percent-encoded: "/ws/logs/a%20b?token=…"
};

struct Message {
  bool binary = false;
  std::string data;
};

inline constexpr std::chrono::milliseconds kOpenTimeout = std::chrono::seconds(60);
inline constexpr std::chrono::milliseconds kCloseWait = std::chrono::seconds(2);

class Connection {
public:
  Connection();
  // Drops the connection without a close frame if it is still open.
  ~Connection();
  Connection(const Connection &) = delete;
  Connection &operator=(const Connection &) = delete;

  // Connects, secures (wss) and upgrades. Nothing else may run at the same
  // time except `close`. Returns nothing on success, else why it failed.
  std::variant<std::monostate, Error> open(const Target &target,
                                           std::chrono::milliseconds timeout = kOpenTimeout);

  // Waits for the next whole message (ping and pong frames are answered
  // here, never returned). One receive at a time.
  std::variant<Message, Error> receive();

  // Sends a close frame with `code` and no reason and waits up to `wait` for
  // the server's answer; before the stream is open, abandons the opening. Safe
  // from any thread, any number of times; returns at once when already closed.
  void close(std::uint16_t code, std::chrono::milliseconds wait = kCloseWait);

  struct Impl;

private:
  std::shared_ptr<Impl> impl_;
};

} // namespace websocket
