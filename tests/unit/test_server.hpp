#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for tests of the HTTP layer: each
// connection gets one answer from `respond` (raw bytes, written as they are),
// after `delay`; an empty answer keeps the connection silent until the server
// stops.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TestServer {
public:
  using Respond = std::function<std::string(const std::string &request)>;

  explicit TestServer(Respond respond, std::chrono::milliseconds delay = {})
      : respond_(std::move(respond)), delay_(delay) {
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
    acceptor_ = std::thread([this] { acceptLoop(); });
  }

  ~TestServer() {
    {
      std::lock_guard guard(mutex_);
      stopping_ = true;
    }
    stopped_.notify_all();
    acceptor_.join();
    for (auto &t : workers_)
      t.join();
    ::close(fd_);
  }

  int port() const { return port_; }
  int requests() const { return requests_; }
  std::string lastRequest() {
    std::lock_guard guard(mutex_);
    return last_;
  }

  // A complete answer with a status, a JSON body and a Content-Length.
  static std::string answer(int status, const std::string &body) {
    return "HTTP/1.1 " + std::to_string(status) +
           " X\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  }

private:
  void acceptLoop() {
    while (true) {
      {
        std::lock_guard guard(mutex_);
        if (stopping_)
          return;
      }
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0)
        continue;
      int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0)
        continue;
      workers_.emplace_back([this, client] { serve(client); });
    }
  }

  void serve(int client) {
    std::string request;
    char buf[4096];
    // The head, then as much body as Content-Length announces.
    auto complete = [&] {
      size_t end = request.find("\r\n\r\n");
      if (end == std::string::npos)
        return false;
      size_t length = 0;
      if (size_t at = request.find("\r\nContent-Length: "); at != std::string::npos && at < end)
        length = std::stoul(request.substr(at + 18));
      return request.size() >= end + 4 + length;
    };
    while (!complete()) {
      pollfd p{client, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0)
        break;
      ssize_t n = ::read(client, buf, sizeof buf);
      if (n <= 0)
        break;
      request.append(buf, static_cast<size_t>(n));
    }
    {
      std::lock_guard guard(mutex_);
      last_ = request;
    }
    ++requests_;
    std::string out = respond_(request);
    std::unique_lock lock(mutex_);
    stopped_.wait_for(lock, out.empty() ? std::chrono::hours(1) : delay_,
                      [this] { return stopping_; });
    lock.unlock();
    if (!out.empty()) {
      size_t done = 0;
      while (done < out.size()) {
        ssize_t n = ::send(client, out.data() + done, out.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
          break;
        done += static_cast<size_t>(n);
      }
    }
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
  }

  Respond respond_;
  std::chrono::milliseconds delay_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<int> requests_{0};
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::string last_;
  std::thread acceptor_;
  std::vector<std::thread> workers_;
};
