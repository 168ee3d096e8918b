#include "client/net/websocket.hpp"

#include <array>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <utility>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "client/net/http.hpp"
#include "client/net/tls.hpp"

namespace websocket {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace ws = boost::beast::websocket;
using tcp = net::ip::tcp;
using boost::system::error_code;

namespace {

using PlainStream = ws::stream<beast::tcp_stream>;
using SecureStream = ws::stream<beast::ssl_stream<beast::tcp_stream>>;

enum class Phase { Connect, TLS, Upgrade, Open };

Error failure(ErrorKind kind, std::string description) { return {kind, std::move(description)}; }

// "host:port" for the Host header, an IPv6 literal in brackets without its zone.
std::string hostHeader(const Target &t) {
  std::string host = t.host;
  if (host.find(':') != std::string::npos)
    host = "[" + host.substr(0, host.find('%')) + "]";
  return host + ":" + std::to_string(t.port);
}

// The library's message without a trailing full stop or line end.
std::string plainMessage(const error_code &ec) {
  std::string text = ec.message();
  while (!text.empty() && (text.back() == '\n' || text.back() == '.'))
    text.pop_back();
  return text;
}

bool isLostConnection(const error_code &ec) {
  return ec == net::error::eof || ec == net::error::connection_reset ||
         ec == net::error::connection_aborted || ec == net::error::broken_pipe ||
         ec == net::ssl::error::stream_truncated || ec == beast::http::error::end_of_stream ||
         ec == beast::http::error::partial_message;
}

} // namespace

struct Connection::Impl {
  enum class State { Idle, Opening, Open, Closing, Closed };

  net::io_context ioc{1};
  net::executor_work_guard<net::io_context::executor_type> work{ioc.get_executor()};
  tcp::resolver resolver{ioc};
  net::steady_timer deadline{ioc};
  std::unique_ptr<PlainStream> plain;
  std::unique_ptr<SecureStream> secure;
  ws::response_type upgradeResponse;
  beast::flat_buffer buffer;
  Target target;
  // Touched on the I/O thread only.
  State state = State::Idle;
  bool timedOut = false;
  bool cancelled = false;
  bool closeReceived = false;          // the server's close frame came, with a code or without
  std::function<void()> failInLibrary; // tells the caller waiting in `open` or `receive`
  std::thread thread;

  Impl() {
    thread = std::thread([this] {
      // An exception thrown inside the library (a header field too large for
      // it, say) ends the operation it was in, and the connection with it.
      for (;;) {
        try {
          ioc.run();
          return;
        } catch (const std::exception &) {
          state = State::Closed;
          abandon();
          if (auto fail = std::exchange(failInLibrary, nullptr))
            fail();
        }
      }
    });
  }

  ~Impl() {
    work.reset();
    ioc.stop();
    thread.join();
  }

  // Calls `f` with whichever stream this connection uses.
  template <class F> void withStream(F &&f) {
    if (secure)
      f(*secure);
    else if (plain)
      f(*plain);
  }

  Error describe(const error_code &ec, Phase phase) {
    if (cancelled)
      return failure(ErrorKind::Cancelled, "The stream was closed.");
    if (timedOut || ec == beast::error::timeout || ec == net::error::timed_out)
      return failure(ErrorKind::TimedOut, "The request timed out.");
    if (ec == net::error::host_not_found || ec == net::error::host_not_found_try_again ||
        ec == net::error::no_data)
      return failure(ErrorKind::HostNotFound,
                     "A server with the specified hostname could not be found.");
    if (phase == Phase::Connect)
      return failure(ErrorKind::CannotConnect, "Could not connect to the server.");
    if (phase == Phase::TLS)
      return failure(
          ErrorKind::TLS,
          "A TLS error occurred and a secure connection to the server cannot be made: " +
              tls::handshakeFailure(secure ? secure->next_layer().native_handle() : nullptr, ec));
    if (ec == ws::error::message_too_big)
      return failure(ErrorKind::Other, std::string(http::kTooLargeDescription));
    if (ec == ws::error::closed)
      return failure(ErrorKind::Closed, "The server closed the stream.");
    if (isLostConnection(ec))
      return failure(ErrorKind::ConnectionLost, "The network connection was lost.");
    if (phase == Phase::Upgrade) {
      if (ec == ws::error::upgrade_declined)
        return failure(ErrorKind::Refused, "The server refused the log stream (HTTP " +
                                               std::to_string(upgradeResponse.result_int()) + ").");
      return failure(ErrorKind::Refused,
                     "The server's answer to the WebSocket upgrade is not valid.");
    }
    return failure(ErrorKind::Other, plainMessage(ec) + ".");
  }

  // Ends an opening in progress: its pending operation completes with an error.
  void abandon() {
    resolver.cancel();
    error_code ignored;
    if (secure)
      beast::get_lowest_layer(*secure).socket().close(ignored);
    if (plain)
      beast::get_lowest_layer(*plain).socket().close(ignored);
  }

  // Once the server's close frame is answered, the library waits for the
  // server to end the connection, as it should; one that waits for us
  // instead is left after kCloseWait.
  void boundTeardown() {
    deadline.expires_after(kCloseWait);
    deadline.async_wait([this](const error_code &ec) {
      if (!ec)
        abandon();
    });
  }

  using OpenDone = std::function<void(std::optional<Error>)>;

  void startOpen(std::chrono::milliseconds timeout, OpenDone done) {
    state = State::Opening;
    if (target.secure)
      secure = std::make_unique<SecureStream>(ioc, tls::clientContext());
    else
      plain = std::make_unique<PlainStream>(ioc);
    deadline.expires_after(timeout);
    deadline.async_wait([this](const error_code &ec) {
      if (!ec && state == State::Opening) {
        timedOut = true;
        abandon();
      }
    });
    auto finish = [this, done](std::optional<Error> error) {
      deadline.cancel();
      state = error ? State::Closed : State::Open;
      done(std::move(error));
    };
    // An IP literal is used as it is, its zone with it: the resolver takes a
    // zone only on a link-local address.
    error_code notAddress;
    auto address = net::ip::make_address(target.host, notAddress);
    if (!notAddress) {
      std::array endpoints{tcp::endpoint(address, target.port)};
      return withStream([&](auto &stream) { connect(stream, endpoints, finish); });
    }
    resolver.async_resolve(
        target.host, std::to_string(target.port),
        [this, finish](const error_code &ec, const tcp::resolver::results_type &results) {
          if (ec || cancelled || timedOut)
            return finish(describe(ec ? ec : net::error::operation_aborted, Phase::Connect));
          withStream([&](auto &stream) { connect(stream, results, finish); });
        });
  }

  template <class Stream, class Endpoints, class Finish>
  void connect(Stream &stream, const Endpoints &endpoints, Finish finish) {
    beast::get_lowest_layer(stream).async_connect(
        endpoints, [this, &stream, finish](const error_code &ec, const tcp::endpoint &) {
          if (ec)
            return finish(describe(ec, Phase::Connect));
          if constexpr (std::is_same_v<Stream, SecureStream>)
            secureChannel(stream, finish);
          else
            upgrade(stream, finish);
        });
  }

  template <class Finish> void secureChannel(SecureStream &stream, Finish finish) {
    if (error_code ec = tls::expectPeer(stream.next_layer().native_handle(), target.host))
      return finish(describe(ec, Phase::TLS));
    stream.next_layer().async_handshake(net::ssl::stream_base::client,
                                        [this, &stream, finish](const error_code &ec) {
                                          if (ec)
                                            return finish(describe(ec, Phase::TLS));
                                          upgrade(stream, finish);
                                        });
  }

  template <class Stream, class Finish> void upgrade(Stream &stream, Finish finish) {
    // Our own deadline bounds the opening; once open, only the closing
    // handshake has a limit. A quiet stream is no failure.
    ws::stream_base::timeout limits{};
    limits.handshake_timeout = ws::stream_base::none();
    limits.idle_timeout = ws::stream_base::none();
    limits.keep_alive_pings = false;
    stream.set_option(limits);
    stream.read_message_max(http::kMaxReplyBytes);
    stream.async_handshake(upgradeResponse, hostHeader(target), target.resource,
                           [this, &stream, finish, limits](const error_code &ec) mutable {
                             if (ec)
                               return finish(describe(ec, Phase::Upgrade));
                             limits.handshake_timeout = kCloseWait;
                             stream.set_option(limits);
                             stream.control_callback(
                                 [this](ws::frame_type kind, beast::string_view) {
                                   if (kind != ws::frame_type::close)
                                     return;
                                   closeReceived = true;
                                   boundTeardown();
                                 });
                             finish(std::nullopt);
                           });
  }

  template <class Stream>
  void read(Stream &stream, std::function<void(std::variant<Message, Error>)> done) {
    stream.async_read(buffer, [this, &stream, done](const error_code &ec, std::size_t) {
      if (ec) {
        state = State::Closed;
        deadline.cancel();
        // After the server's close frame, the library answers it and ends
        // the connection: however that ends (a TLS peer that leaves without
        // its own goodbye, a server that never leaves), the stream was closed.
        return done(describe(closeReceived ? ws::error::closed : ec, Phase::Open));
      }
      Message m{!stream.got_text(), beast::buffers_to_string(buffer.data())};
      buffer.consume(buffer.size());
      done(std::move(m));
    });
  }
};

Connection::Connection() : impl_(std::make_shared<Impl>()) {}

Connection::~Connection() = default;

namespace {

// Starts an operation on the I/O thread with `start(done)` and waits for what
// it hands `done`, or for `otherwise` when the library throws inside it.
template <class T, class Start> T awaitOperation(Connection::Impl *impl, T otherwise, Start start) {
  // Shared with the handlers: the promise outlives the call that fulfils it.
  struct Outcome {
    std::promise<T> promise;
    bool kept = false; // touched on the I/O thread only
    void keep(T value) {
      if (!std::exchange(kept, true))
        promise.set_value(std::move(value));
    }
  };
  auto outcome = std::make_shared<Outcome>();
  auto future = outcome->promise.get_future();
  net::post(impl->ioc, [impl, outcome, otherwise = std::move(otherwise), start]() mutable {
    impl->failInLibrary = [outcome, otherwise] { outcome->keep(otherwise); };
    start([impl, outcome](T value) {
      impl->failInLibrary = nullptr;
      outcome->keep(std::move(value));
    });
  });
  return future.get();
}

} // namespace

std::variant<std::monostate, Error> Connection::open(const Target &target,
                                                     std::chrono::milliseconds timeout) {
  Impl *impl = impl_.get();
  const std::optional<Error> unreadable =
      failure(ErrorKind::Refused, "The server's answer to the WebSocket upgrade is not valid.");
  std::optional<Error> error = awaitOperation(impl, unreadable, [=](auto done) {
    if (impl->state != Impl::State::Idle)
      return done(impl->cancelled ? failure(ErrorKind::Cancelled, "The stream was closed.")
                                  : failure(ErrorKind::Other, "The stream was already opened."));
    impl->target = target;
    impl->startOpen(timeout, done);
  });
  if (error)
    return *error;
  return std::monostate{};
}

std::variant<Message, Error> Connection::receive() {
  Impl *impl = impl_.get();
  const std::variant<Message, Error> unreadable =
      failure(ErrorKind::ConnectionLost, "The server's stream could not be read.");
  return awaitOperation(impl, unreadable, [impl](auto done) {
    if (impl->state != Impl::State::Open)
      return done(impl->cancelled ? failure(ErrorKind::Cancelled, "The stream was closed.")
                                  : failure(ErrorKind::Other, "The stream is not open."));
    impl->withStream([&](auto &stream) { impl->read(stream, done); });
  });
}

void Connection::close(std::uint16_t code, std::chrono::milliseconds wait) {
  auto closed = std::make_shared<std::promise<void>>();
  auto future = closed->get_future();
  Impl *impl = impl_.get();
  net::post(impl->ioc, [impl, code, closed] {
    impl->cancelled = true;
    switch (impl->state) {
    case Impl::State::Opening:
      impl->abandon();
      break;
    case Impl::State::Open:
      impl->state = Impl::State::Closing;
      impl->withStream([&](auto &stream) {
        stream.async_close(ws::close_reason(code),
                           [closed](const error_code &) { closed->set_value(); });
      });
      return;
    default:
      break;
    }
    closed->set_value();
  });
  future.wait_for(wait);
}

} // namespace websocket
