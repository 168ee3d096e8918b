#include "client/net/http.hpp"

#include <netdb.h>
#include <poll.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include "client/net/tls.hpp"

namespace http {

namespace net = boost::asio;
namespace beast = boost::beast;
using tcp = net::ip::tcp;
using boost::system::error_code;

namespace {

using Clock = std::chrono::steady_clock;

TransportError failure(ErrorKind kind, std::string description) {
  return {kind, std::move(description)};
}

TransportError cancelled() { return failure(ErrorKind::Cancelled, "The request was cancelled."); }
TransportError timedOut() { return failure(ErrorKind::TimedOut, "The request timed out."); }
TransportError lost() {
  return failure(ErrorKind::ConnectionLost, "The network connection was lost.");
}
TransportError notHTTP() { return failure(ErrorKind::Other, "The server's reply is not HTTP."); }
TransportError badURL() {
  return failure(ErrorKind::Other, "URL using bad/illegal format or missing URL.");
}

// Header names compare without regard to ASCII case.
bool sameHeaderName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

bool safeHeaderText(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// ---- the URL -----------------------------------------------------------------

// What a request needs of its URL.
struct Target {
  bool secure = false;
  std::string host; // an IPv6 literal without brackets, its zone after "%"
  std::uint16_t port = 0;
  std::string hostHeader; // as the URL gives it, the port only when not the scheme's own
  std::string resource;   // path and query, as sent
};

std::optional<Target> parseURL(std::string_view url) {
  Target t;
  auto schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos)
    return std::nullopt;
  std::string_view scheme = url.substr(0, schemeEnd);
  if (sameHeaderName(scheme, "https"))
    t.secure = true;
  else if (!sameHeaderName(scheme, "http"))
    return std::nullopt;
  std::string_view rest = url.substr(schemeEnd + 3);
  rest = rest.substr(0, rest.find('#'));
  auto authorityEnd = std::min(rest.find_first_of("/?"), rest.size());
  std::string_view authority = rest.substr(0, authorityEnd);
  std::string_view resource = rest.substr(authorityEnd);

  std::string_view host = authority, port;
  if (authority.starts_with('[')) {
    auto close = authority.find(']');
    if (close == std::string_view::npos)
      return std::nullopt;
    host = authority.substr(1, close - 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty() && !after.starts_with(':'))
      return std::nullopt;
    port = after.empty() ? after : after.substr(1);
  } else if (auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty() || host.find_first_of("@[] ") != std::string_view::npos)
    return std::nullopt;
  const std::uint16_t schemePort = t.secure ? 443 : 80;
  unsigned long number = schemePort;
  if (!port.empty()) {
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos)
      return std::nullopt;
    number = std::stoul(std::string(port));
    if (number > 65535)
      return std::nullopt;
  }
  t.port = static_cast<std::uint16_t>(number);
  if (authority.starts_with('[')) {
    // An IPv6 literal's zone ("%25eth0" in a URL) names the interface to
    // connect through; it is no part of the address the server knows itself by.
    auto zone = host.find("%25");
    t.host = std::string(host.substr(0, zone));
    if (zone != std::string_view::npos)
      t.host += "%" + std::string(host.substr(zone + 3));
    t.hostHeader = "[" + std::string(host.substr(0, zone)) + "]";
  } else {
    t.host = t.hostHeader = std::string(host);
  }
  if (t.port != schemePort)
    t.hostHeader += ":" + std::to_string(t.port);
  t.resource = resource.starts_with('/') ? std::string(resource) : "/" + std::string(resource);
  return t;
}

// ---- content codings -----------------------------------------------------------

TransportError tooLarge() { return failure(ErrorKind::Other, std::string(kTooLargeDescription)); }

enum class Inflated { Done, Invalid, TooLarge };

// Undoes one zlib-based coding into `out`, stopping as soon as it would pass
// `limit` bytes.
Inflated inflateBody(const std::string &data, int windowBits, std::size_t limit, std::string &out) {
  z_stream z{};
  if (inflateInit2(&z, windowBits) != Z_OK)
    return Inflated::Invalid;
  out.clear();
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  int status = Z_OK;
  char chunk[16384];
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef *>(chunk);
    z.avail_out = sizeof chunk;
    status = inflate(&z, Z_NO_FLUSH);
    std::size_t n = sizeof chunk - z.avail_out;
    if (n > limit - out.size()) {
      inflateEnd(&z);
      return Inflated::TooLarge;
    }
    out.append(chunk, n);
    if (status == Z_BUF_ERROR && z.avail_in == 0)
      break; // the data ends before the stream does
  }
  inflateEnd(&z);
  return status == Z_STREAM_END ? Inflated::Done : Inflated::Invalid;
}

// Undoes the codings named by Content-Encoding, the last applied first; the
// result may hold at most `limit` bytes.
std::optional<TransportError> decode(std::string &body, std::string_view codings,
                                     std::size_t limit) {
  std::vector<std::string_view> names;
  while (!codings.empty()) {
    auto comma = std::min(codings.find(','), codings.size());
    std::string_view name = codings.substr(0, comma);
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t'))
      name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
      name.remove_suffix(1);
    if (!name.empty())
      names.push_back(name);
    codings.remove_prefix(std::min(comma + 1, codings.size()));
  }
  if (body.empty())
    return std::nullopt; // nothing was encoded
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    std::string plain;
    Inflated result;
    if (sameHeaderName(*it, "identity"))
      continue;
    if (sameHeaderName(*it, "gzip") || sameHeaderName(*it, "x-gzip")) {
      result = inflateBody(body, 15 + 16, limit, plain);
    } else if (sameHeaderName(*it, "deflate")) {
      // Meant to be zlib-wrapped, but some servers send it raw.
      result = inflateBody(body, 15, limit, plain);
      if (result == Inflated::Invalid)
        result = inflateBody(body, -15, limit, plain);
    } else {
      return failure(ErrorKind::Other, "The server's reply has an unknown content encoding.");
    }
    if (result == Inflated::TooLarge)
      return tooLarge();
    if (result == Inflated::Invalid)
      return failure(ErrorKind::Other, "The server's reply could not be decompressed.");
    body = std::move(plain);
  }
  return std::nullopt;
}

// ---- connections ---------------------------------------------------------------

using SecureStream = net::ssl::stream<tcp::socket>;

// One connection to a server, used by one request at a time; kept between
// requests while the server keeps it open. Its I/O runs on the thread that
// sends, on the connection's own I/O context.
struct Connection {
  std::shared_ptr<net::io_context> ioc = std::make_shared<net::io_context>(1);
  std::optional<tcp::socket> plain;
  std::optional<SecureStream> secure;
  bool isSecure;
  std::string host;
  std::uint16_t port;

  Connection(const Target &t) : isSecure(t.secure), host(t.host), port(t.port) {
    if (isSecure)
      secure.emplace(*ioc, tls::clientContext());
    else
      plain.emplace(*ioc);
  }

  tcp::socket &socket() { return secure ? secure->next_layer() : *plain; }

  bool serves(const Target &t) const {
    return isSecure == t.secure && host == t.host && port == t.port;
  }

  // An idle connection the server has closed (or written to unasked) is of no use.
  bool stillOpen() {
    pollfd p{socket().native_handle(), POLLIN, 0};
    return socket().is_open() && ::poll(&p, 1, 0) == 0;
  }
};

// The waits of one request on its connection: each operation runs until it
// completes, the idle timeout passes or the request is cancelled. After a
// timeout or a cancel the connection is dropped with its operation pending.
class Call {
public:
  Call(Connection &c, const Request &r) : c_(c), r_(r) {}

  std::optional<TransportError> stopped; // why an operation did not complete

  // Name lookup (skipped for an IP literal) and connection to the first
  // address that answers.
  error_code connect() {
    error_code ec;
    auto address = net::ip::make_address(c_.host, ec);
    std::vector<tcp::endpoint> endpoints;
    if (!ec) {
      endpoints.emplace_back(address, c_.port);
    } else if (auto found = lookUp(); !found) {
      return stopped ? net::error::operation_aborted : *found.error;
    } else {
      endpoints = std::move(*found.endpoints);
    }
    return run([&](auto done) {
      net::async_connect(c_.socket(), endpoints,
                         [done](error_code ec, const tcp::endpoint &) { done(ec, 0); });
    });
  }

  error_code handshake() {
    if (error_code ec = tls::expectPeer(c_.secure->native_handle(), c_.host))
      return ec;
    return run([&](auto done) {
      c_.secure->async_handshake(net::ssl::stream_base::client,
                                 [done](error_code ec) { done(ec, 0); });
    });
  }

  error_code write(std::string_view data) {
    while (!data.empty()) {
      std::size_t n = 0;
      error_code ec = run(
          [&](auto done) {
            withStream([&](auto &s) { s.async_write_some(net::buffer(data), done); });
          },
          &n);
      if (ec)
        return ec;
      data.remove_prefix(n);
    }
    return {};
  }

  // Adds what arrived to `buffer` and its count to `received`.
  error_code readSome(beast::flat_buffer &buffer, std::size_t &received) {
    std::size_t n = 0;
    auto space = buffer.prepare(65536);
    error_code ec =
        run([&](auto done) { withStream([&](auto &s) { s.async_read_some(space, done); }); }, &n);
    buffer.commit(n);
    received += n;
    return ec;
  }

private:
  struct Found {
    std::optional<error_code> error;
    std::optional<std::vector<tcp::endpoint>> endpoints;
    explicit operator bool() const { return endpoints.has_value(); }
  };

  // getaddrinfo on a thread of its own (glibc's resolver and name-service
  // modules, so `.local` names resolve wherever the system resolves them). A
  // request that ends first leaves the lookup to finish alone.
  Found lookUp() {
    Found found;
    bool done = false;
    auto finish = [&](std::vector<tcp::endpoint> endpoints) {
      if (endpoints.empty())
        found.error = net::error::host_not_found;
      else
        found.endpoints = std::move(endpoints);
      done = true;
    };
    std::thread([ioc = c_.ioc, work = net::make_work_guard(*c_.ioc), host = c_.host,
                 port = std::to_string(c_.port), finish]() mutable {
      addrinfo hints{};
      hints.ai_family = AF_UNSPEC;
      hints.ai_socktype = SOCK_STREAM;
      addrinfo *list = nullptr;
      std::vector<tcp::endpoint> endpoints;
      if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &list) == 0) {
        for (addrinfo *a = list; a; a = a->ai_next) {
          tcp::endpoint e;
          if (a->ai_addrlen <= e.capacity()) {
            std::memcpy(e.data(), a->ai_addr, a->ai_addrlen);
            e.resize(a->ai_addrlen);
            endpoints.push_back(e);
          }
        }
        ::freeaddrinfo(list);
      }
      net::post(*ioc, [finish, endpoints = std::move(endpoints)]() mutable {
        finish(std::move(endpoints));
      });
      work.reset();
    }).detach();
    wait(done);
    return found;
  }

  template <class F> void withStream(F &&f) {
    if (c_.secure)
      f(*c_.secure);
    else
      f(*c_.plain);
  }

  // Starts an operation with a completion `done(error, bytes)` and waits for it.
  template <class Start> error_code run(Start start, std::size_t *bytes = nullptr) {
    bool done = false;
    error_code result;
    start([&](error_code ec, std::size_t n) {
      result = ec;
      if (bytes)
        *bytes = n;
      if (n > 0)
        lastActivity_ = Clock::now();
      done = true;
    });
    if (!wait(done))
      return net::error::operation_aborted;
    return result;
  }

  bool wait(const bool &done) {
    net::io_context &ioc = *c_.ioc;
    while (!done) {
      ioc.restart(); // after a stop(): a cancel that came before is seen below
      if (r_.cancellation && r_.cancellation->isCancelled()) {
        stopped = cancelled();
        return false;
      }
      auto quiet = Clock::now() - lastActivity_;
      if (quiet >= r_.timeout) {
        stopped = timedOut();
        return false;
      }
      ioc.run_one_for(r_.timeout - quiet);
    }
    return true;
  }

  Connection &c_;
  const Request &r_;
  Clock::time_point lastActivity_ = Clock::now();
};

bool isEndOfStream(const error_code &ec) {
  return ec == net::error::eof || ec == net::ssl::error::stream_truncated;
}

bool startsLikeHTTP(std::string_view bytes) {
  std::string_view prefix = "HTTP/";
  return prefix.starts_with(bytes.substr(0, prefix.size()));
}

using Parser = beast::http::response_parser<beast::http::string_body>;

// The header block's share of the cap: far above any real answer's. The
// parser needs some parts whole before it takes them (the header block, a
// chunk's size line with its extensions, the trailer block): none of them
// may hold more.
constexpr std::uint32_t kMaxHeaderBytes = 1 << 20;

TransportError fieldTooLarge() {
  return failure(ErrorKind::Other, "A header field of the server's reply is too large.");
}

// What an exchange on one connection gave.
struct Outcome {
  std::optional<TransportError> error;
  bool keepAlive = false; // the connection can serve another request
  Reply reply;
};

Outcome exchange(Connection &c, const Request &request, const Target &target,
                 const std::string &message, bool fresh) {
  Outcome out;
  Call call(c, request);
  auto fail = [&](TransportError e) {
    out.error = call.stopped ? *call.stopped : std::move(e);
    return out;
  };
  if (fresh) {
    if (error_code ec = call.connect()) {
      if (ec == net::error::host_not_found)
        return fail(failure(ErrorKind::HostNotFound,
                            "A server with the specified hostname could not be found."));
      return fail(failure(ErrorKind::CannotConnect, "Could not connect to the server."));
    }
    if (target.secure)
      if (error_code ec = call.handshake())
        return fail(failure(ErrorKind::TLS,
                            "A TLS error occurred and a secure connection to the server cannot "
                            "be made: " +
                                tls::handshakeFailure(c.secure->native_handle(), ec)));
  }
  if (call.write(message))
    return fail(lost());

  beast::flat_buffer buffer;
  std::size_t received = 0; // every byte of the answer: status line, fields, chunk lines, body
  std::optional<Parser> parser;
  auto newParser = [&] {
    parser.emplace();
    parser->eager(true);
    // A declared length past the cap is refused before the body comes.
    parser->header_limit(kMaxHeaderBytes);
    parser->body_limit(kMaxReplyBytes);
    if (request.method == "HEAD")
      parser->skip(true);
  };
  newParser();
  while (true) {
    if (buffer.size() > 0) {
      error_code ec;
      std::size_t used = parser->put(buffer.data(), ec);
      buffer.consume(used);
      if (!ec && parser->is_done()) {
        int status = parser->get().result_int();
        if (status >= 200 || status == 101)
          break;
        newParser(); // an interim answer (100 Continue): the real one follows
        continue;
      }
      if (ec == beast::http::error::body_limit || ec == beast::http::error::header_limit)
        return fail(tooLarge());
      if (ec && ec != beast::http::error::need_more)
        return fail(notHTTP());
      if (!ec && used > 0)
        continue;
      if (buffer.size() > kMaxHeaderBytes)
        return fail(tooLarge()); // a chunk line or trailer block without end
    }
    error_code ec = call.readSome(buffer, received);
    if (received > kMaxReplyBytes)
      return fail(tooLarge());
    if (isEndOfStream(ec)) {
      if (!parser->is_header_done() && buffer.size() > 0) {
        auto bytes = static_cast<const char *>(buffer.data().data());
        if (!startsLikeHTTP({bytes, buffer.size()}))
          return fail(notHTTP());
      }
      if (!parser->got_some())
        return fail(lost());
      error_code end;
      parser->put_eof(end);
      if (!end && parser->is_done())
        break;
      return fail(lost());
    }
    if (ec)
      return fail(lost());
  }

  auto &message_ = parser->get();
  out.keepAlive = message_.keep_alive() && !parser->need_eof() && buffer.size() == 0;
  out.reply.status = message_.result_int();
  std::size_t headerBytes = 0;
  for (const auto &field : message_) {
    out.reply.headers.push_back({std::string(field.name_string()), std::string(field.value())});
    headerBytes += field.name_string().size() + field.value().size() + 4;
  }
  std::string body = std::move(message_.body());
  if (body.size() > kMaxReplyBytes - headerBytes)
    return fail(tooLarge());
  if (auto coding = out.reply.header("Content-Encoding")) {
    if (auto e = decode(body, *coding, kMaxReplyBytes - headerBytes))
      return fail(*e);
  }
  out.reply.body = std::move(body);
  return out;
}

// The request as it goes on the wire.
std::string serialize(const Request &request, const Target &target) {
  auto given = [&](std::string_view name) {
    return std::any_of(request.headers.begin(), request.headers.end(),
                       [&](const Header &h) { return sameHeaderName(h.name, name); });
  };
  std::string m = request.method + " " + target.resource + " HTTP/1.1\r\n";
  if (!given("Host"))
    m += "Host: " + target.hostHeader + "\r\n";
  if (!given("Accept"))
    m += "Accept: */*\r\n";
  if (!given("Accept-Encoding"))
    m += "Accept-Encoding: deflate, gzip\r\n";
  for (const auto &h : request.headers)
    m += h.name + ":" + (h.value.empty() ? "" : " " + h.value) + "\r\n";
  // Methods other than GET and HEAD always carry a body, empty when none is
  // given, so the server sees "Content-Length: 0".
  if (request.body || (request.method != "GET" && request.method != "HEAD"))
    m += "Content-Length: " + std::to_string(request.body ? request.body->size() : 0) + "\r\n";
  m += "\r\n";
  if (request.body)
    m += *request.body;
  return m;
}

} // namespace

// ---- the pool of idle connections -------------------------------------------------

struct Session::Shared {
  static constexpr std::size_t kMaxIdle = 16;
  std::mutex mutex;
  std::vector<std::unique_ptr<Connection>> idle;

  std::unique_ptr<Connection> take(const Target &t) {
    std::lock_guard guard(mutex);
    for (auto it = idle.begin(); it != idle.end();) {
      if (!(*it)->serves(t)) {
        ++it;
      } else if (!(*it)->stillOpen()) {
        it = idle.erase(it);
      } else {
        auto c = std::move(*it);
        idle.erase(it);
        return c;
      }
    }
    return nullptr;
  }

  void give(std::unique_ptr<Connection> c) {
    std::lock_guard guard(mutex);
    if (idle.size() == kMaxIdle)
      idle.erase(idle.begin());
    idle.push_back(std::move(c));
  }
};

// ---- Cancellation ------------------------------------------------------------

void Cancellation::cancel() {
  std::lock_guard guard(mutex_);
  cancelled_ = true;
  for (void *ioc : waiting_)
    static_cast<net::io_context *>(ioc)->stop();
}

void Cancellation::attach(void *ioc) {
  std::lock_guard guard(mutex_);
  waiting_.push_back(ioc);
}

void Cancellation::detach(void *ioc) {
  std::lock_guard guard(mutex_);
  waiting_.erase(std::find(waiting_.begin(), waiting_.end(), ioc));
}

bool Cancellation::isCancelled() const {
  std::lock_guard guard(mutex_);
  return cancelled_;
}

// ---- Reply -------------------------------------------------------------------

std::optional<std::string> Reply::header(std::string_view name) const {
  for (const auto &h : headers)
    if (sameHeaderName(h.name, name))
      return h.value;
  return std::nullopt;
}

// ---- Session -----------------------------------------------------------------

Session::Session() : shared_(std::make_shared<Shared>()) {}
Session::~Session() = default;

Reply Session::send(const Request &request) {
  Reply failed;
  auto fail = [&](TransportError e) {
    failed.error = std::move(e);
    return failed;
  };
  Cancellation *cancellation = request.cancellation.get();
  if (cancellation && cancellation->isCancelled())
    return fail(cancelled());
  for (const auto &h : request.headers)
    if (h.name.empty() || !safeHeaderText(h.name) || !safeHeaderText(h.value))
      return fail(failure(ErrorKind::Other, "A request header holds a line break."));
  std::optional<Target> target = parseURL(request.url);
  if (!target)
    return fail(badURL());
  const std::string message = serialize(request, *target);

  // A kept connection is checked just before use; a request that then fails
  // on it is never sent again: the server may have acted on it already (an
  // action sent twice), and the caller hears of the failure instead.
  std::unique_ptr<Connection> c = shared_->take(*target);
  const bool fresh = !c;
  if (fresh)
    c = std::make_unique<Connection>(*target);
  // While the request runs, a cancel from another thread stops its I/O.
  struct Attached {
    Cancellation *c;
    void *ioc;
    Attached(Cancellation *c, void *ioc) : c(c), ioc(ioc) {
      if (c)
        c->attach(ioc);
    }
    ~Attached() {
      if (c)
        c->detach(ioc);
    }
  } attached(cancellation, c->ioc.get());
  Outcome out;
  try {
    out = exchange(*c, request, *target, message, fresh);
  } catch (const std::length_error &) {
    out.error = fieldTooLarge(); // the parser holds a field of at most 64 KiB
  } catch (const std::exception &) {
    // Whatever else the libraries underneath throw reaches the caller as what
    // it is to them: a request that got no usable answer.
    out.error = failure(ErrorKind::Other, "The server's reply could not be read.");
  }
  if (out.error)
    return fail(*out.error);
  if (out.keepAlive)
    shared_->give(std::move(c));
  return out.reply;
}

Locked<std::shared_ptr<Session>> &sharedSession() {
  static Locked<std::shared_ptr<Session>> session(std::make_shared<Session>());
  return session;
}

Reply send(const Request &request) {
  std::shared_ptr<Session> session;
  {
    auto &box = sharedSession();
    std::lock_guard guard(box.lock);
    session = box.value;
  }
  return session->send(request);
}

} // namespace http
