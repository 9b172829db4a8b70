#pragma once
// The browser build's asynchronous HTTP POST through the page's fetch: `done` runs later, on the
// page's thread, with the answer (status 0 and an error when none came).
#include <functional>

#include "engine/net/HttpClient.h"

namespace delve::engine::net {

void FetchPost(const HttpRequest& request, std::function<void(const HttpResponse&)> done);

}  // namespace delve::engine::net
