// The browser build's HTTP POST: the page's fetch through emscripten_fetch. A blocking request is
// only possible off the page's main thread (a worker); on the main thread fetch refuses to wait,
// and Post answers with that as its error, so the caller keeps its events and retries later.
#include <emscripten/fetch.h>

#include <cstring>
#include <vector>

#include "engine/net/HttpClient.h"

namespace delve::engine::net {

HttpClient::HttpClient() = default;
HttpClient::~HttpClient() = default;

HttpResponse HttpClient::Post(const HttpRequest& request, const std::atomic<bool>* abort) {
  HttpResponse response;
  if (abort != nullptr && abort->load()) {
    response.error = "aborted";
    return response;
  }
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "POST");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_SYNCHRONOUS;
  attr.timeoutMSecs = static_cast<unsigned long>(request.timeoutMs);
  attr.requestData = request.body.data();
  attr.requestDataSize = request.body.size();
  // "Name: value" lines become the name/value pairs fetch takes, ending with a null.
  std::vector<std::string> parts;
  for (const std::string& h : request.headers) {
    const size_t colon = h.find(':');
    if (colon == std::string::npos) continue;
    size_t value = colon + 1;
    while (value < h.size() && h[value] == ' ') ++value;
    parts.push_back(h.substr(0, colon));
    parts.push_back(h.substr(value));
  }
  std::vector<const char*> headers;
  for (const std::string& p : parts) headers.push_back(p.c_str());
  headers.push_back(nullptr);
  attr.requestHeaders = headers.data();
  emscripten_fetch_t* fetch = emscripten_fetch(&attr, request.url.c_str());
  if (fetch == nullptr) {
    response.error = "the browser refused the request";
    return response;
  }
  if (fetch->readyState == 4 && fetch->status != 0) {
    response.status = fetch->status;
    response.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
  } else {
    response.error = fetch->statusText[0] != '\0' ? fetch->statusText : "no answer";
  }
  emscripten_fetch_close(fetch);
  return response;
}

}  // namespace delve::engine::net
