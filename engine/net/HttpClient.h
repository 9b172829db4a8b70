#pragma once
// One blocking HTTP POST at a time over libcurl, for an analytics sender's own thread. Only http
// and https, no redirects, bounded in time and in the size of the answer kept, and abortable from
// another thread at once.
#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace delve::engine::net {

struct HttpResponse {
  // 0 when no usable answer came (no connection, a timeout, an abort, an answer too long);
  // `error` says why.
  long status = 0;
  std::string body;
  std::string error;
};

struct HttpRequest {
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::string body;
  long connectTimeoutMs = 5000;
  long timeoutMs = 15000;  // the whole request, from connecting to the answer's last byte
  // A longer answer (body, or all of its headers) is refused: it is a failed delivery, and a
  // hostile or broken collector cannot make us hold more than this.
  size_t maxAnswerBytes = 16 * 1024;
};

class HttpClient {
 public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // A running Post returns soon after `abort` turns true and Interrupt() is called.
  HttpResponse Post(const HttpRequest& request, const std::atomic<bool>* abort = nullptr);
  // From any thread: wakes a running (or the next) Post so that it looks at its abort flag now.
  void Interrupt();

 private:
  [[maybe_unused]] void* curl_ = nullptr;  // the browser build has no handles to keep
  [[maybe_unused]] void* multi_ = nullptr;
};

}  // namespace delve::engine::net
