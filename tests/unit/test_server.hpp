/*
 * Provides a loopback listener, a threaded HTTP test server and a helper that points a
 * ResolvedConfig at that server. The constructor starts an acceptor thread that polls the listener
 * and gives each accepted socket its own worker thread. Each worker reads one request, records it,
 * picks an answer, waits out the delay on the stop condition, then writes the answer and closes.
 * Scripted replies, recorded requests and the stop flag are shared under one mutex. The worker
 * list is touched only by the acceptor, and by the destructor once the acceptor has joined.
 * Scripted replies must be queued before the request they answer arrives.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for unit tests of code that sends
// requests. Every request is recorded. Each connection gets one answer, after
// `delay`, then is closed:
// - scripted (default constructor): replies by path, answered in order, the
//   last repeats; unscripted paths get 404; a reply may close without answering;
// - respond mode: `respond` turns the raw request into raw bytes written as they
//   are; an empty answer keeps the connection silent until the server stops.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "client/net/connection.hpp"

// A listening TCP socket on 127.0.0.1 with a port of the system's choosing.
class LoopbackListener {
public:
  // The zeroed address leaves the port at zero, so the system picks a free one, which getsockname
  // then reads back.
  LoopbackListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::listen(fd_, 64);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr *>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~LoopbackListener() { ::close(fd_); }
  LoopbackListener(const LoopbackListener &) = delete;
  LoopbackListener &operator=(const LoopbackListener &) = delete;

  int fd() const { return fd_; }
  std::uint16_t port() const { return port_; }

private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

class TestServer {
public:
  using Respond = std::function<std::string(const std::string &request)>;
  struct Reply {
    int status = 200;
    std::string body;
    bool close = false; // close the connection without answering
  };
  struct Request {
    std::string raw; // head and body as received
    std::string method, path, rawQuery;
    std::vector<std::pair<std::string, std::string>> query; // %XX-decoded only
    std::map<std::string, std::string> headers;             // lower-case names
  };

  TestServer() : TestServer(nullptr) {}
  // listener_ is declared first, so it is already listening when the acceptor thread starts at the
  // end of this constructor.
  explicit TestServer(Respond respond, std::chrono::milliseconds delay = {})
      : respond_(std::move(respond)), delay_(delay) {
    acceptor_ = std::thread([this] { acceptLoop(); });
  }

  // Sets the stop flag under the lock and wakes every worker waiting out a delay. It then joins
  // the acceptor, which sees the flag within one 50 ms poll. Only after that are the workers
  // joined, so no new worker can be added while they are being joined.
  ~TestServer() {
    {
      std::lock_guard guard(mutex_);
      stopping_ = true;
    }
    stopped_.notify_all();
    acceptor_.join();
    for (auto &t : workers_)
      t.join();
  }
  TestServer(const TestServer &) = delete;
  TestServer &operator=(const TestServer &) = delete;

  int port() const { return listener_.port(); }
  // The address of `target` (a path and query) on this server.
  std::string url(const std::string &target) const {
    return "http://127.0.0.1:" + std::to_string(port()) + target;
  }

  // Queues r behind earlier replies for the same path. Returns the server so calls can be chained.
  TestServer &reply(const std::string &path, Reply r) {
    std::lock_guard guard(mutex_);
    replies_[path].push_back(std::move(r));
    return *this;
  }

  // Returns a copy taken under the lock, in the order the workers recorded the requests.
  std::vector<Request> requests() {
    std::lock_guard guard(mutex_);
    return requests_;
  }
  std::vector<std::string> paths() {
    std::vector<std::string> out;
    for (const auto &r : requests())
      out.push_back(r.path);
    return out;
  }
  std::string lastRequest() {
    std::lock_guard guard(mutex_);
    return requests_.empty() ? std::string() : requests_.back().raw;
  }

  // A complete answer with a status, a JSON body and a Content-Length.
  static std::string answer(int status, const std::string &body) {
    // The reason phrase is a fixed "X". Content-Length is the body's byte count, and "Connection:
    // close" matches the rule of one answer per connection.
    return "HTTP/1.1 " + std::to_string(status) +
           " X\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  }

private:
  // Replaces "%" followed by two hex digits with that byte and keeps everything else, "+"
  // included. For example, "a%2Fb" gives "a/b", and "50%" stays "50%".
  static std::string decode(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
          std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
        out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
        i += 2;
      } else {
        out.push_back(s[i]);
      }
    }
    return out;
  }

  static Request parse(const std::string &raw) {
    Request req;
    req.raw = raw;
    std::string head = raw.substr(0, raw.find("\r\n\r\n"));
    size_t lineEnd = head.find("\r\n");
    std::string line = head.substr(0, lineEnd);
    // The method ends at the first space and the target at the last space, so the protocol version
    // text is dropped.
    size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
    req.method = line.substr(0, sp1);
    std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    size_t q = target.find('?');
    req.path = target.substr(0, q);
    if (q != std::string::npos) {
      req.rawQuery = target.substr(q + 1);
      size_t start = 0;
      // Splits the query at each "&" and each part at its first "=". A part without "=" gets an
      // empty value, so "a=1&b" yields ("a","1") and ("b",""). A bare "?" yields one empty pair.
      while (start <= req.rawQuery.size()) {
        size_t amp = req.rawQuery.find('&', start);
        std::string part = req.rawQuery.substr(start, amp - start);
        size_t eq = part.find('=');
        req.query.emplace_back(decode(part.substr(0, eq)),
                               eq == std::string::npos ? "" : decode(part.substr(eq + 1)));
        if (amp == std::string::npos)
          break;
        start = amp + 1;
      }
    }
    // Each header line runs from just past one CRLF to the next. Lines without a colon are
    // skipped, leading spaces of the value are dropped, and a repeated name keeps its last value.
    for (size_t pos = lineEnd; pos != std::string::npos && pos < head.size();) {
      size_t next = head.find("\r\n", pos + 2);
      std::string h =
          head.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
      size_t colon = h.find(':');
      if (colon != std::string::npos) {
        std::string name = h.substr(0, colon);
        for (auto &c : name)
          c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        size_t v = h.find_first_not_of(' ', colon + 1);
        req.headers[name] = v == std::string::npos ? "" : h.substr(v);
      }
      pos = next;
    }
    return req;
  }

  void acceptLoop() {
    while (true) {
      {
        std::lock_guard guard(mutex_);
        if (stopping_)
          return;
      }
      pollfd p{listener_.fd(), POLLIN, 0};
      // The 50 ms timeout bounds how long the loop can go without checking the stop flag again.
      if (::poll(&p, 1, 50) <= 0)
        continue;
      int client = ::accept(listener_.fd(), nullptr, nullptr);
      if (client < 0)
        continue;
      // workers_ is appended to without the lock because the destructor only reads it after this
      // thread has joined.
      workers_.emplace_back([this, client] { serve(client); });
    }
  }

  // The head, then as much body as Content-Length announces.
  static std::string readRequest(int client) {
    std::string request;
    char buf[4096];
    auto complete = [&] {
      size_t end = request.find("\r\n\r\n");
      if (end == std::string::npos)
        return false;
      size_t length = 0;
      // Only a header spelt exactly "Content-Length: " inside the head counts; 18 is the length of
      // the preceding CRLF plus that prefix. For example, with the blank line found at 100 and a
      // length of 5, the request is complete at 109 bytes.
      if (size_t at = request.find("\r\nContent-Length: "); at != std::string::npos && at < end)
        length = std::stoul(request.substr(at + 18));
      return request.size() >= end + 4 + length;
    };
    while (!complete()) {
      pollfd p{client, POLLIN, 0};
      // Two seconds without data, end of stream or a read error ends the loop, and whatever has
      // arrived so far is parsed as is.
      if (::poll(&p, 1, 2000) <= 0)
        break;
      ssize_t n = ::read(client, buf, sizeof buf);
      if (n <= 0)
        break;
      request.append(buf, static_cast<size_t>(n));
    }
    return request;
  }

  // What to write for `req`; empty keeps the connection silent until the
  // server stops, nothing closes it at once.
  std::optional<std::string> answerFor(const Request &req) {
    // A respond function, when set, takes precedence over any scripted replies.
    if (respond_)
      return respond_(req.raw);
    Reply r{404, R"({"result":"error","message":"no scripted reply"})"};
    {
      std::lock_guard guard(mutex_);
      auto it = replies_.find(req.path);
      if (it != replies_.end() && !it->second.empty()) {
        r = it->second.front();
        // The front reply is removed only while others follow it, so the last one answers every
        // later request to that path.
        if (it->second.size() > 1)
          it->second.erase(it->second.begin());
      }
    }
    if (r.close)
      return std::nullopt;
    return answer(r.status, r.body);
  }

  void serve(int client) {
    // The request is recorded before any delay, so requests() sees it even while the answer is
    // held back or never sent.
    Request req = parse(readRequest(client));
    {
      std::lock_guard guard(mutex_);
      requests_.push_back(req);
    }
    if (std::optional<std::string> out = answerFor(req)) {
      std::unique_lock lock(mutex_);
      // The wait ends early once stopping_ is set. An empty answer waits up to an hour, which in a
      // test run means until the server stops.
      stopped_.wait_for(lock, out->empty() ? std::chrono::hours(1) : delay_,
                        [this] { return stopping_; });
      lock.unlock();
      for (size_t done = 0; done < out->size();) {
        // With MSG_NOSIGNAL, a peer that has already closed produces an error instead of SIGPIPE.
        // The loop writes until every byte is sent or a send fails.
        ssize_t n = ::send(client, out->data() + done, out->size() - done, MSG_NOSIGNAL);
        if (n <= 0)
          break;
        done += static_cast<size_t>(n);
      }
    }
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
  }

  LoopbackListener listener_;
  Respond respond_;
  std::chrono::milliseconds delay_;
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::map<std::string, std::vector<Reply>> replies_;
  std::vector<Request> requests_;
  std::thread acceptor_;
  std::vector<std::thread> workers_;
};

// A remote connection to `server` with `token`.
inline ResolvedConfig remoteConfig(const TestServer &server, std::string token) {
  ResolvedConfig c;
  c.host = "127.0.0.1";
  c.port = server.port();
  c.token = std::move(token);
  c.isRemote = true;
  return c;
}
