#include "engine/net/HttpClient.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>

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

// libcurl is loaded when the first client is made, not linked: with it come some 25 libraries
// (TLS, Kerberos, LDAP, SSH...) whose loading every start of the game would pay for, and a player
// with analytics off never sends anything.
struct Curl {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_reset) easy_reset = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
  decltype(&curl_multi_init) multi_init = nullptr;
  decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
  decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&curl_multi_perform) multi_perform = nullptr;
  decltype(&curl_multi_poll) multi_poll = nullptr;
  decltype(&curl_multi_wakeup) multi_wakeup = nullptr;
  decltype(&curl_multi_info_read) multi_info_read = nullptr;
  std::string error;  // why it could not be loaded; empty once it is
};

template <class F>
bool Find(void* library, const char* name, F& out, std::string& error) {
  out = reinterpret_cast<F>(dlsym(library, name));
  if (out == nullptr && error.empty()) error = std::string("libcurl.so.4 has no ") + name;
  return out != nullptr;
}

const Curl& LoadedCurl() {
  static const Curl curl = [] {
    Curl c;
    // The library stays loaded for the rest of the process: handles may outlive any one client.
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* why = dlerror();
      c.error = std::string("cannot load libcurl.so.4: ") + (why != nullptr ? why : "unknown");
      return c;
    }
    bool ok = Find(library, "curl_global_init", c.global_init, c.error);
    ok &= Find(library, "curl_easy_init", c.easy_init, c.error);
    ok &= Find(library, "curl_easy_cleanup", c.easy_cleanup, c.error);
    ok &= Find(library, "curl_easy_reset", c.easy_reset, c.error);
    ok &= Find(library, "curl_easy_setopt", c.easy_setopt, c.error);
    ok &= Find(library, "curl_easy_getinfo", c.easy_getinfo, c.error);
    ok &= Find(library, "curl_easy_strerror", c.easy_strerror, c.error);
    ok &= Find(library, "curl_slist_append", c.slist_append, c.error);
    ok &= Find(library, "curl_slist_free_all", c.slist_free_all, c.error);
    ok &= Find(library, "curl_multi_init", c.multi_init, c.error);
    ok &= Find(library, "curl_multi_cleanup", c.multi_cleanup, c.error);
    ok &= Find(library, "curl_multi_add_handle", c.multi_add_handle, c.error);
    ok &= Find(library, "curl_multi_remove_handle", c.multi_remove_handle, c.error);
    ok &= Find(library, "curl_multi_perform", c.multi_perform, c.error);
    ok &= Find(library, "curl_multi_poll", c.multi_poll, c.error);
    ok &= Find(library, "curl_multi_wakeup", c.multi_wakeup, c.error);
    ok &= Find(library, "curl_multi_info_read", c.multi_info_read, c.error);
    // Once, before any handle exists (it is not safe beside other threads' transfers).
    if (ok && c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) c.error = "cannot start libcurl";
    return c;
  }();
  return curl;
}

}  // namespace

HttpClient::HttpClient() {
  const Curl& api = LoadedCurl();
  if (!api.error.empty()) throw std::runtime_error(api.error);
  curl_ = api.easy_init();
  multi_ = api.multi_init();
  if (curl_ == nullptr || multi_ == nullptr) {
    if (curl_ != nullptr) api.easy_cleanup(static_cast<CURL*>(curl_));
    if (multi_ != nullptr) api.multi_cleanup(static_cast<CURLM*>(multi_));
    throw std::runtime_error("cannot start libcurl");
  }
}

HttpClient::~HttpClient() {
  LoadedCurl().multi_cleanup(static_cast<CURLM*>(multi_));
  LoadedCurl().easy_cleanup(static_cast<CURL*>(curl_));
}

void HttpClient::Interrupt() { LoadedCurl().multi_wakeup(static_cast<CURLM*>(multi_)); }

HttpResponse HttpClient::Post(const HttpRequest& request, const std::atomic<bool>* abort) {
  const Curl& api = LoadedCurl();
  CURL* curl = static_cast<CURL*>(curl_);
  CURLM* multi = static_cast<CURLM*>(multi_);
  api.easy_reset(curl);
  HttpResponse response;
  Sink sink{&response.body, request.maxAnswerBytes};
  curl_slist* headers = nullptr;
  for (const std::string& h : request.headers) headers = api.slist_append(headers, h.c_str());
  // Without a body type header curl would send a form type; callers always set theirs.
  headers = api.slist_append(headers, "Expect:");
  api.easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  api.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  api.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  api.easy_setopt(curl, CURLOPT_POST, 1L);
  api.easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
  api.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  api.easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  api.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
  api.easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.timeoutMs);
  // A declared length over the limit is refused before any of it is read.
  api.easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxAnswerBytes));
  api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  api.easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  api.easy_setopt(curl, CURLOPT_HEADERFUNCTION, &CountHeader);
  api.easy_setopt(curl, CURLOPT_HEADERDATA, &sink);

  // The multi interface, so that Interrupt can cut a wait on a silent collector short instead of
  // the transfer noticing an abort only at its next progress call.
  CURLcode rc = CURLE_OK;
  bool aborted = false;
  if (api.multi_add_handle(multi, curl) != CURLM_OK) {
    rc = CURLE_FAILED_INIT;
  } else {
    for (;;) {
      if (abort != nullptr && abort->load()) {
        aborted = true;
        break;
      }
      int running = 0;
      if (api.multi_perform(multi, &running) != CURLM_OK) {
        rc = CURLE_FAILED_INIT;
        break;
      }
      if (running == 0) {
        int left = 0;
        rc = CURLE_RECV_ERROR;
        while (CURLMsg* msg = api.multi_info_read(multi, &left)) {
          if (msg->msg == CURLMSG_DONE && msg->easy_handle == curl) rc = msg->data.result;
        }
        break;
      }
      api.multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    api.multi_remove_handle(multi, curl);
  }
  if (aborted) {
    response.error = "stopped";
    response.body.clear();
  } else if (sink.tooLong || rc == CURLE_FILESIZE_EXCEEDED) {
    response.error = "the answer was longer than " + std::to_string(request.maxAnswerBytes) +
                     " bytes and was refused";
    response.body.clear();
  } else if (rc == CURLE_OK) {
    api.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  } else {
    response.error = api.easy_strerror(rc);
    response.body.clear();
  }
  api.slist_free_all(headers);
  return response;
}

}  // namespace delve::engine::net
