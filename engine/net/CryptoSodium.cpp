// Signatures, Base64 and random bytes from libsodium (the browser build: it builds for wasm and
// draws its randomness from the browser's crypto.getRandomValues).
#include <sodium.h>

#include <stdexcept>

#include "engine/net/Crypto.h"

namespace delve::engine::net {
namespace {

// The static makes sodium_init run once, on first use, even with several threads calling. It
// returns 1 when the library was already started, so only a negative result is a failure, and that
// result is kept: each later call throws too.
void EnsureSodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium cannot start");
}

}  // namespace

std::string Base64(std::string_view bytes) {
  EnsureSodium();
  // This length includes the terminating NUL: 5 bytes need 8 characters plus 1.
  const size_t length = sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  std::string out(length, '\0');
  sodium_bin2base64(out.data(), length, reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(length - 1);  // the terminating NUL
  return out;
}

std::string HmacSha256Base64(std::string_view key, std::string_view message) {
  EnsureSodium();
  crypto_auth_hmacsha256_state state;
  unsigned char digest[crypto_auth_hmacsha256_BYTES];
  // The init, update and final steps accept a key of any length, whereas libsodium's one-shot call
  // expects exactly 32 bytes.
  if (crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()),
                                  key.size()) != 0 ||
      crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()),
                                    message.size()) != 0 ||
      crypto_auth_hmacsha256_final(&state, digest) != 0)
    throw std::runtime_error("HMAC-SHA256 failed");
  return Base64(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

bool SecureRandomBytes(unsigned char* out, size_t size) {
  EnsureSodium();
  randombytes_buf(out, size);
  // randombytes_buf has no result to check; a library that cannot start has already thrown in
  // EnsureSodium.
  return true;
}

}  // namespace delve::engine::net
