#pragma once
// A tiny HTTP collector on 127.0.0.1 for tests: it records every request and answers with the
// status the test chooses (or not at all, while "silent"; or with an endless body, as a hostile one
// would). One connection at a time, closed after each answer; every wait is bounded, and the
// thread ends with the object.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace delve::testing_support {

struct CollectedRequest {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;                                          // as sent (still compressed)
  int answered = 0;  // the status sent back; 0 while none was (or never, when silent)

  std::string Header(const std::string& name) const {
    for (const auto& [n, v] : headers) {
      if (n == name) return v;
    }
    return {};
  }
};

// Status 0: say nothing and hold the connection until the client gives up.
struct CollectorAnswer {
  int status = 200;
  std::string body = "{}";
  // More than 0: a body of this many bytes instead, sent until the client hangs up, with or
  // without a Content-Length that says so.
  size_t streamBytes = 0;
  bool declareLength = true;
  // Runs once the answer went out.
  std::function<void()> then;
};

class LoopbackCollector {
 public:
  // Decides the answer to each request; the default answers 200 "{}".
  using Responder = std::function<CollectorAnswer(const CollectedRequest&)>;

  LoopbackCollector() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 8);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~LoopbackCollector() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  LoopbackCollector(const LoopbackCollector&) = delete;
  LoopbackCollector& operator=(const LoopbackCollector&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  void SetResponder(Responder responder) {
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
  }
  std::vector<CollectedRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  // Waits (at most `limit`) until `done(requests)` holds; returns whether it did.
  bool WaitFor(const std::function<bool(const std::vector<CollectedRequest>&)>& done,
               std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return done(requests_); });
  }

 private:
  void Run() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      Serve(client);
      ::close(client);
    }
  }

  // Reads until `want` bytes or the end of the headers are there; false on timeout or close.
  bool ReadMore(int client, std::string& data) {
    for (int tries = 0; tries < 250 && !stop_; ++tries) {
      pollfd p{client, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char buffer[16384];
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      data.append(buffer, static_cast<size_t>(n));
      return true;
    }
    return false;
  }

  void Serve(int client) {
    std::string data;
    size_t headerEnd = std::string::npos;
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
      if (!ReadMore(client, data)) return;
    }
    CollectedRequest request;
    const std::string head = data.substr(0, headerEnd);
    size_t lineEnd = head.find("\r\n");
    const std::string first = head.substr(0, lineEnd);
    const size_t sp1 = first.find(' '), sp2 = first.rfind(' ');
    request.method = first.substr(0, sp1);
    request.path = first.substr(sp1 + 1, sp2 - sp1 - 1);
    size_t contentLength = 0;
    while (lineEnd != std::string::npos && lineEnd < head.size()) {
      const size_t next = head.find("\r\n", lineEnd + 2);
      const std::string line = head.substr(
          lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
      lineEnd = next;
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string name = line.substr(0, colon);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      if (name == "content-length") contentLength = std::strtoul(value.c_str(), nullptr, 10);
      request.headers.emplace_back(name, value);
    }
    request.body = data.substr(headerEnd + 4);
    while (request.body.size() < contentLength) {
      if (!ReadMore(client, request.body)) return;
    }
    Responder responder;
    size_t index = 0;
    {
      std::lock_guard lock(mutex_);
      responder = responder_;
      index = requests_.size();
      requests_.push_back(request);
    }
    changed_.notify_all();  // a waiter may look for the request before it is answered
    const CollectorAnswer answer = responder ? responder(request) : CollectorAnswer{};
    if (answer.status == 0) {
      changed_.notify_all();
      std::string ignored;
      while (!stop_ && ReadMore(client, ignored)) {
      }
      return;
    }
    {
      std::lock_guard lock(mutex_);
      requests_[index].answered = answer.status;
    }
    changed_.notify_all();
    if (answer.streamBytes > 0) {
      Stream(client, answer);
    } else {
      const std::string reply = "HTTP/1.1 " + std::to_string(answer.status) +
                                " X\r\nContent-Type: application/json\r\nContent-Length: " +
                                std::to_string(answer.body.size()) +
                                "\r\nConnection: close\r\n\r\n" + answer.body;
      ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
    }
    if (answer.then) answer.then();
  }

  void Stream(int client, const CollectorAnswer& answer) {
    std::string head =
        "HTTP/1.1 " + std::to_string(answer.status) + " X\r\nContent-Type: application/json\r\n";
    if (answer.declareLength)
      head += "Content-Length: " + std::to_string(answer.streamBytes) + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (::send(client, head.data(), head.size(), MSG_NOSIGNAL) < 0) return;
    const std::string chunk(64 * 1024, ' ');
    for (size_t sent = 0; sent < answer.streamBytes && !stop_;) {
      const size_t n = std::min(chunk.size(), answer.streamBytes - sent);
      const ssize_t out = ::send(client, chunk.data(), n, MSG_NOSIGNAL);
      if (out <= 0) return;  // the client hung up
      sent += static_cast<size_t>(out);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  Responder responder_;
  std::vector<CollectedRequest> requests_;
  std::thread thread_;
};

}  // namespace delve::testing_support
