// A small HTTP server of a test on 127.0.0.1 (a port of the system's
// choice): it answers each request with the next status of its script (200
// once the script is used up) and keeps what it received. A request is
// recorded before its answer goes out, so a client that has its answer can
// read the record at once. Closing the connection after each answer.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class HttpTestServer {
 public:
  struct Request {
    std::string method, target, contentType, body;
  };

  explicit HttpTestServer(std::deque<int> statuses = {}) : statuses_(std::move(statuses)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener_, 8) != 0)
      return;
    socklen_t n = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~HttpTestServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
  }
  int Port() const { return port_; }
  std::string Address(const std::string& path = "/results") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::vector<Request> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      // The stop flag is looked at between waits; a request is taken at once.
      if (::poll(&p, 1, 50) <= 0) continue;
      int c = ::accept(listener_, nullptr, nullptr);
      if (c < 0) continue;
      Handle(c);
      ::close(c);
    }
  }
  static std::string Header(const std::string& head, const std::string& name) {
    std::string lower = head;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const size_t at = lower.find("\r\n" + name + ":");
    if (at == std::string::npos) return "";
    size_t start = at + 3 + name.size();
    while (start < head.size() && head[start] == ' ') ++start;
    return head.substr(start, head.find("\r\n", start) - start);
  }
  void Handle(int c) {
    std::string data;
    char buffer[4096];
    size_t end = std::string::npos;
    size_t length = 0;
    for (;;) {
      pollfd p{c, POLLIN, 0};
      // A client that says nothing for long is given up (a test's failure).
      if (::poll(&p, 1, 30000) <= 0) return;
      const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      data.append(buffer, static_cast<size_t>(n));
      if (end == std::string::npos) {
        end = data.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        length = std::strtoul(Header(data.substr(0, end), "content-length").c_str(), nullptr, 10);
      }
      if (data.size() >= end + 4 + length) break;
    }
    const std::string head = data.substr(0, end);
    Request r;
    r.method = head.substr(0, head.find(' '));
    const size_t t = head.find(' ') + 1;
    r.target = head.substr(t, head.find(' ', t) - t);
    r.contentType = Header(head, "content-type");
    r.body = data.substr(end + 4, length);
    int status = 200;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(r);
      if (!statuses_.empty()) {
        status = statuses_.front();
        statuses_.pop_front();
      }
    }
    const std::string answer = "HTTP/1.1 " + std::to_string(status) + " Answer\r\nContent-Length: 2\r\n"
                               "Connection: close\r\n\r\nok";
    ::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::deque<int> statuses_;
  std::vector<Request> requests_;
};
