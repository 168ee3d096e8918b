/*
 * The constructor binds a listening socket to a loopback port the system picks and starts a
 * background thread. That thread polls the socket, accepts one connection at a time and hands it
 * to handle. handle reads up to the blank line, parses the request line, query and headers,
 * records the request and writes the scripted reply. Tests script replies with reply and read
 * results with requests or paths; both sides share replies_ and requests_ under mutex_. The
 * destructor sets stop_ and joins, so the loop ends within one poll interval.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for unit tests of code that sends
// requests: scripted replies by path (answered in order, the last repeats;
// unscripted paths get 404), every request recorded. One connection at a
// time, closed after each answer.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class FakeHTTPServer {
public:
  struct Reply {
    int status = 200;
    std::string body;
    bool close = false; // close the connection without answering
  };
  struct Request {
    std::string method, path, rawQuery;
    std::vector<std::pair<std::string, std::string>> query; // %XX-decoded only
    std::map<std::string, std::string> headers;             // lower-case names
  };

  FakeHTTPServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // addr was zero-initialised, so its port is 0 and the system picks a free one; getsockname
    // below reads that port back.
    bind(listener_, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    listen(listener_, 8);
    socklen_t len = sizeof addr;
    getsockname(listener_, reinterpret_cast<sockaddr *>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // The thread starts last, so serve only ever sees an open listener_.
    thread_ = std::thread([this] { serve(); });
  }
  ~FakeHTTPServer() {
    stop_ = true;
    // Joining before closing the listener keeps serve from polling a closed descriptor.
    thread_.join();
    close(listener_);
  }
  FakeHTTPServer(const FakeHTTPServer &) = delete;
  FakeHTTPServer &operator=(const FakeHTTPServer &) = delete;

  int port() const { return port_; }

  // Appends to the path's queue and returns the server for chaining: reply("/a", x).reply("/a", y)
  // answers x first, then y for every later request.
  FakeHTTPServer &reply(const std::string &path, Reply r) {
    std::lock_guard guard(mutex_);
    replies_[path].push_back(std::move(r));
    return *this;
  }

  std::vector<Request> requests() {
    std::lock_guard guard(mutex_);
    // Returns a copy under the lock, so the caller can read it while the server thread keeps
    // appending.
    return requests_;
  }
  std::vector<std::string> paths() {
    std::vector<std::string> out;
    for (const auto &r : requests())
      out.push_back(r.path);
    return out;
  }

private:
  // Turns each '%' followed by two hex digits into that byte and keeps any other '%' as is:
  // "a%20b" gives "a b", "50%" stays "50%". '+' is not turned into a space.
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

  void serve() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      // The 50 ms poll timeout bounds how long the destructor waits after setting stop_.
      if (poll(&p, 1, 50) <= 0)
        continue;
      int fd = accept(listener_, nullptr, nullptr);
      if (fd < 0)
        continue;
      handle(fd);
      close(fd);
    }
  }

  void handle(int fd) {
    std::string data;
    char buf[4096];
    // Reads only up to the end of the header block, so a request body is never read. A 5 s silence
    // or a closed socket drops the connection with no reply and no record.
    while (data.find("\r\n\r\n") == std::string::npos) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0)
        return;
      ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0)
        return;
      data.append(buf, static_cast<size_t>(n));
    }
    Request req;
    std::string head = data.substr(0, data.find("\r\n\r\n"));
    size_t lineEnd = head.find("\r\n");
    std::string line = head.substr(0, lineEnd);
    // The method runs to the first space and the target lies between the first and last spaces:
    // "GET /a?b=1 HTTP/1.1" yields "GET" and "/a?b=1".
    size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
    req.method = line.substr(0, sp1);
    std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    size_t q = target.find('?');
    req.path = target.substr(0, q);
    if (q != std::string::npos) {
      req.rawQuery = target.substr(q + 1);
      size_t start = 0;
      // The <= keeps an empty trailing part: "a=1&" gives the pairs (a, 1) and ("", ""), and a
      // name without '=' gets an empty value.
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
    // Each header line starts just after the CRLF at pos. The last line has no CRLF after it, so
    // next is npos and the substring runs to the end of the head. Lines without a colon are
    // skipped, and a repeated name keeps its last value.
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
    // This reply is used when the path has no scripted replies.
    Reply r{404, R"({"result":"error","message":"no scripted reply"})"};
    {
      std::lock_guard guard(mutex_);
      // The request is recorded before a reply is chosen, so it is recorded even when that reply
      // closes without answering.
      requests_.push_back(req);
      auto it = replies_.find(req.path);
      if (it != replies_.end() && !it->second.empty()) {
        r = it->second.front();
        // The last scripted reply is never removed, so it repeats for every later request to that
        // path.
        if (it->second.size() > 1)
          it->second.erase(it->second.begin());
      }
    }
    // Closing without writing lets a test simulate a dropped connection.
    if (r.close)
      return;
    std::string answer = "HTTP/1.1 " + std::to_string(r.status) +
                         " X\r\nContent-Type: application/json\r\nConnection: close\r\n"
                         "Content-Length: " +
                         std::to_string(r.body.size()) + "\r\n\r\n" + r.body;
    // write may send only part of the buffer, so the loop resumes from sent until everything is
    // out or a write fails.
    for (size_t sent = 0; sent < answer.size();) {
      ssize_t n = write(fd, answer.data() + sent, answer.size() - sent);
      if (n <= 0)
        return;
      sent += static_cast<size_t>(n);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  // Keyed by the exact path, without the query string.
  std::map<std::string, std::vector<Reply>> replies_;
  std::vector<Request> requests_;
};
