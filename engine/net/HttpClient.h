#pragma once
// One blocking HTTP POST at a time over libcurl, for the analytics sender's own thread. Only
// http and https, no redirects, bounded by timeouts, and abortable from another thread.
#include <atomic>
#include <string>
#include <vector>

namespace delve::engine::net {

struct HttpResponse {
  // 0 when no answer came (no connection, a timeout, an abort); `error` says why.
  long status = 0;
  std::string body;
  std::string error;
};

struct HttpRequest {
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::string body;
  long connectTimeoutMs = 5000;
  long timeoutMs = 15000;
};

class HttpClient {
 public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // A running Post returns soon after `abort` turns true.
  HttpResponse Post(const HttpRequest& request, const std::atomic<bool>* abort = nullptr);

 private:
  [[maybe_unused]] void* curl_ = nullptr;  // the browser build has no handle to keep
};

}  // namespace delve::engine::net
