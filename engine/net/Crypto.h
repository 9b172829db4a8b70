#pragma once
// Small codecs the network clients need: signatures, compression, ids and form encoding.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace delve::engine::net {

// Base64 of HMAC-SHA256(key, message).
std::string HmacSha256Base64(std::string_view key, std::string_view message);
std::string Base64(std::string_view bytes);
// A gzip stream (RFC 1952) of `bytes`.
std::string Gzip(std::string_view bytes);
// Inflates a gzip stream; nullopt when it is not one.
std::optional<std::string> Gunzip(std::string_view bytes);
// Fills `out` from the system's secure random source; false when there is none.
bool SecureRandomBytes(unsigned char* out, size_t size);
// A random UUID version 4 in lower case, from the system's secure random source.
std::string RandomUuidV4();
// application/x-www-form-urlencoded value encoding.
std::string FormEncode(std::string_view text);
std::optional<std::string> FormDecode(std::string_view text);

}  // namespace delve::engine::net
