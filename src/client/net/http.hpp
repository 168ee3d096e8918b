#pragma once
// The HTTP layer: one process-wide session keeping idle connections for reuse,
// one blocking `send` per request on the calling thread. Safe to use from
// several threads at once; a request can be cancelled from another thread.
// Connections go straight to the server (no proxy); names resolve through the
// system's resolver.
//
// Timeouts are idle timeouts: the connection must be made, and some byte must
// move, within `timeout`; a long transfer that keeps moving is never cut.
// TLS peers and host names are always verified, against the system's store or
// the file / directory named by SSL_CERT_FILE / SSL_CERT_DIR.

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "client/locked.hpp"

namespace http {

enum class ErrorKind {
  TimedOut,
  CannotConnect,
  HostNotFound,
  ConnectionLost,
  TLS,
  Cancelled,
  Other
};

// Why no HTTP answer arrived. The description is short and never holds the
// request's URL query (it carries tokens, hashes and secrets).
struct TransportError {
  ErrorKind kind = ErrorKind::Other;
  std::string description;
};

// A transport error thrown where a caller cannot go on without an answer;
// what() is the description.
struct TransportFailure : std::runtime_error {
  explicit TransportFailure(TransportError e)
      : std::runtime_error(e.description), error(std::move(e)) {}
  TransportError error;
};

// Cancels the requests it is attached to, from any thread. Once cancelled it
// stays cancelled: a later request that carries it ends at once.
class Cancellation {
public:
  void cancel();
  bool isCancelled() const;

private:
  friend class Session;
  void attach(void *io);
  void detach(void *io);
  mutable std::mutex mutex_;
  bool cancelled_ = false;
  std::vector<void *> waiting_; // the I/O of the requests to stop when cancelled
};

struct Header {
  std::string name;
  std::string value;
};

inline constexpr std::chrono::milliseconds kRequestTimeout = std::chrono::seconds(60);
// The most one answer may hold once decoded (headers and body together; a
// WebSocket message alike): far above any real reply, screenshots and long
// log lists included, yet bounded so that a hostile or broken server cannot
// make us inflate without end. A transfer that passes it is ended at once.
inline constexpr std::size_t kMaxReplyBytes = std::size_t{256} << 20;
inline constexpr std::string_view kTooLargeDescription = "The response is too large.";
inline constexpr std::chrono::milliseconds kShortTimeout = std::chrono::seconds(5);

struct Request {
  std::string url;
  std::string method = "GET";
  std::vector<Header> headers{};     // a name or value holding CR, LF or NUL is refused
  std::optional<std::string> body{}; // sent as it is
  std::chrono::milliseconds timeout = kRequestTimeout;
  std::shared_ptr<Cancellation> cancellation{};
};

struct Reply {
  std::optional<TransportError> error; // set: nothing else is
  long status = 0;                     // 0: no HTTP response
  std::optional<std::string> body;     // present with every HTTP response, maybe empty
  std::vector<Header> headers;         // of the final response, names as sent

  bool hasResponse() const { return status != 0; }
  // The first header of that name, compared without regard to case.
  std::optional<std::string> header(std::string_view name) const;
};

class Session {
public:
  Session();
  ~Session();
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;

  // Sends the request and waits for the whole answer (or an error).
  Reply send(const Request &request);

  struct Shared; // the idle connections

private:
  std::shared_ptr<Shared> shared_;
};

// The process-wide session, created on first use (safe from any thread) and
// kept until the process ends. Take the lock only to copy the pointer.
Locked<std::shared_ptr<Session>> &sharedSession();

// `request` on the shared session.
Reply send(const Request &request);

} // namespace http
