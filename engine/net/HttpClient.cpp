#include "engine/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace delve::engine::net {
namespace {

// What one transfer may keep of the answer.
struct Sink {
  std::string* body = nullptr;
  size_t limit = 0;
  size_t headerBytes = 0;
  bool tooLong = false;
};

size_t Collect(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  if (n > sink->limit - std::min(sink->limit, sink->body->size())) {
    sink->tooLong = true;
    return 0;  // anything but n ends the transfer
  }
  sink->body->append(data, n);
  return n;
}

size_t CountHeader(char*, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  sink->headerBytes += n;
  if (sink->headerBytes > sink->limit) {
    sink->tooLong = true;
    return 0;
  }
  return n;
}

}  // namespace

HttpClient::HttpClient() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  curl_ = curl_easy_init();
  multi_ = curl_multi_init();
  if (curl_ == nullptr || multi_ == nullptr) {
    curl_easy_cleanup(static_cast<CURL*>(curl_));
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
    throw std::runtime_error("cannot start libcurl");
  }
}

HttpClient::~HttpClient() {
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
  curl_easy_cleanup(static_cast<CURL*>(curl_));
}

void HttpClient::Interrupt() { curl_multi_wakeup(static_cast<CURLM*>(multi_)); }

HttpResponse HttpClient::Post(const HttpRequest& request, const std::atomic<bool>* abort) {
  CURL* curl = static_cast<CURL*>(curl_);
  CURLM* multi = static_cast<CURLM*>(multi_);
  curl_easy_reset(curl);
  HttpResponse response;
  Sink sink{&response.body, request.maxAnswerBytes};
  curl_slist* headers = nullptr;
  for (const std::string& h : request.headers) headers = curl_slist_append(headers, h.c_str());
  // Without a body type header curl would send a form type; callers always set theirs.
  headers = curl_slist_append(headers, "Expect:");
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.timeoutMs);
  // A declared length over the limit is refused before any of it is read.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(request.maxAnswerBytes));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &CountHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &sink);

  // The multi interface, so that Interrupt can cut a wait on a silent collector short instead of
  // the transfer noticing an abort only at its next progress call.
  CURLcode rc = CURLE_OK;
  bool aborted = false;
  if (curl_multi_add_handle(multi, curl) != CURLM_OK) {
    rc = CURLE_FAILED_INIT;
  } else {
    for (;;) {
      if (abort != nullptr && abort->load()) {
        aborted = true;
        break;
      }
      int running = 0;
      if (curl_multi_perform(multi, &running) != CURLM_OK) {
        rc = CURLE_FAILED_INIT;
        break;
      }
      if (running == 0) {
        int left = 0;
        rc = CURLE_RECV_ERROR;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
          if (msg->msg == CURLMSG_DONE && msg->easy_handle == curl) rc = msg->data.result;
        }
        break;
      }
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    curl_multi_remove_handle(multi, curl);
  }
  if (aborted) {
    response.error = "stopped";
    response.body.clear();
  } else if (sink.tooLong || rc == CURLE_FILESIZE_EXCEEDED) {
    response.error = "the answer was longer than " + std::to_string(request.maxAnswerBytes) +
                     " bytes and was refused";
    response.body.clear();
  } else if (rc == CURLE_OK) {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  } else {
    response.error = curl_easy_strerror(rc);
    response.body.clear();
  }
  curl_slist_free_all(headers);
  return response;
}

}  // namespace delve::engine::net
