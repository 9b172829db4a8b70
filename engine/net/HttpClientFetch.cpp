// The browser build's HTTP: the page's fetch through emscripten_fetch. The page has one thread and
// may not block it, so requests are asynchronous (FetchPost); the blocking HttpClient::Post, which
// only a thread of its own could use, answers with that as its error.
#include <emscripten/fetch.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/FetchPost.h"
#include "engine/net/HttpClient.h"

namespace delve::engine::net {
namespace {

struct Pending {
  std::function<void(const HttpResponse&)> done;
  std::string body;
  std::vector<std::string> headerParts;
  std::vector<const char*> headers;
};

void Finish(emscripten_fetch_t* fetch) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(fetch->userData));
  HttpResponse response;
  if (fetch->status != 0) {
    response.status = fetch->status;
    response.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
  } else {
    response.error = fetch->statusText[0] != '\0' ? fetch->statusText : "no answer";
  }
  emscripten_fetch_close(fetch);
  pending->done(response);
}

}  // namespace

HttpClient::HttpClient() = default;
HttpClient::~HttpClient() = default;

HttpResponse HttpClient::Post(const HttpRequest&, const std::atomic<bool>*) {
  HttpResponse response;
  response.error = "a blocking request is not possible on the page's thread";
  return response;
}

void FetchPost(const HttpRequest& request, std::function<void(const HttpResponse&)> done) {
  auto pending = std::make_unique<Pending>();
  pending->done = std::move(done);
  pending->body = request.body;
  // "Name: value" lines become the name/value pairs fetch takes, ending with a null.
  for (const std::string& h : request.headers) {
    const size_t colon = h.find(':');
    if (colon == std::string::npos) continue;
    size_t value = colon + 1;
    while (value < h.size() && h[value] == ' ') ++value;
    pending->headerParts.push_back(h.substr(0, colon));
    pending->headerParts.push_back(h.substr(value));
  }
  for (const std::string& p : pending->headerParts) pending->headers.push_back(p.c_str());
  pending->headers.push_back(nullptr);
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "POST");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.timeoutMSecs = static_cast<unsigned long>(request.timeoutMs);
  attr.requestData = pending->body.data();
  attr.requestDataSize = pending->body.size();
  attr.requestHeaders = pending->headers.data();
  attr.onsuccess = Finish;
  attr.onerror = Finish;
  attr.userData = pending.release();
  if (emscripten_fetch(&attr, request.url.c_str()) == nullptr) {
    std::unique_ptr<Pending> refused(static_cast<Pending*>(attr.userData));
    HttpResponse response;
    response.error = "the browser refused the request";
    refused->done(response);
  }
}

}  // namespace delve::engine::net
