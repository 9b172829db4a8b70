// The browser build's HTTP: the page's fetch through emscripten_fetch. The page has one thread and
// may not block it, so requests are asynchronous (FetchPost); the blocking HttpClient::Post, which
// only a thread of its own could use, answers with that as its error. An answer longer than the
// request allows is cut off as soon as the browser reports its length or its progress, and is a
// failed delivery.
#include <emscripten/em_js.h>
#include <emscripten/fetch.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/FetchPost.h"
#include "engine/net/HttpClient.h"

// Closing a fetch in flight frees it but leaves its request running, still writing into the freed
// structure as data comes in: the request itself is stopped here first, deaf to its events.
EM_JS(void, delve_fetch_abort, (unsigned id), {
  var all = Fetch.xhrs;
  var xhr = all && (all.get ? all.get(id) : all[id - 1]);
  if (!xhr) return;
  xhr.onload = xhr.onerror = xhr.ontimeout = xhr.onprogress = xhr.onreadystatechange = null;
  xhr.abort();
});

namespace delve::engine::net {
namespace {

struct Pending {
  std::function<void(const HttpResponse&)> done;
  size_t maxAnswerBytes = 0;
  std::string body;
  std::vector<std::string> headerParts;
  std::vector<const char*> headers;
};

std::string TooLong(const Pending& pending) {
  return "the answer was longer than " + std::to_string(pending.maxAnswerBytes) +
         " bytes and was refused";
}

void Finish(emscripten_fetch_t* fetch) {
  // Null once Refuse answered for this fetch: its close is what calls here.
  if (fetch->userData == nullptr) return;
  std::unique_ptr<Pending> pending(static_cast<Pending*>(fetch->userData));
  fetch->userData = nullptr;
  HttpResponse response;
  if (fetch->numBytes > pending->maxAnswerBytes) {
    response.error = TooLong(*pending);
  } else if (fetch->status != 0 && fetch->status != 0xffff) {
    response.status = fetch->status;
    response.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
  } else {
    response.error = fetch->statusText[0] != '\0' ? fetch->statusText : "no answer";
  }
  emscripten_fetch_close(fetch);
  pending->done(response);
}

// Answers with a refusal and aborts the transfer; the browser drops what it has read.
void Refuse(emscripten_fetch_t* fetch) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(fetch->userData));
  fetch->userData = nullptr;
  HttpResponse response;
  response.error = TooLong(*pending);
  delve_fetch_abort(fetch->id);
  emscripten_fetch_close(fetch);
  pending->done(response);
}

// The declared length, as soon as the headers are in.
void HeadersIn(emscripten_fetch_t* fetch) {
  if (fetch->userData == nullptr || fetch->readyState < 2) return;
  const auto* pending = static_cast<const Pending*>(fetch->userData);
  const size_t length = emscripten_fetch_get_response_headers_length(fetch);
  if (length > pending->maxAnswerBytes) return Refuse(fetch);
  std::string headers(length + 1, '\0');
  emscripten_fetch_get_response_headers(fetch, headers.data(), headers.size());
  for (char& c : headers) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t at = headers.find("content-length:");
  if (at != std::string::npos &&
      std::strtoull(headers.c_str() + at + 15, nullptr, 10) > pending->maxAnswerBytes)
    Refuse(fetch);
}

// The length read so far, for an answer that declared none (or lied).
void Progress(emscripten_fetch_t* fetch) {
  if (fetch->userData == nullptr) return;
  const auto* pending = static_cast<const Pending*>(fetch->userData);
  if (fetch->dataOffset + fetch->numBytes > pending->maxAnswerBytes ||
      fetch->totalBytes > pending->maxAnswerBytes)
    Refuse(fetch);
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
  pending->maxAnswerBytes = request.maxAnswerBytes;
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
  attr.onprogress = Progress;
  attr.onreadystatechange = HeadersIn;
  attr.userData = pending.release();
  if (emscripten_fetch(&attr, request.url.c_str()) == nullptr) {
    std::unique_ptr<Pending> refused(static_cast<Pending*>(attr.userData));
    HttpResponse response;
    response.error = "the browser refused the request";
    refused->done(response);
  }
}

}  // namespace delve::engine::net
