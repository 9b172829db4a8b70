// Signatures, Base64 and random bytes from OpenSSL (the desktop build).
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

#include "engine/net/Crypto.h"

namespace delve::engine::net {

// EVP_EncodeBlock also writes a terminating NUL that its result does not count, hence the extra
// byte. For 5 input bytes the buffer is 4 * 2 + 1 = 9 long and is cut to 8.
std::string Base64(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string HmacSha256Base64(std::string_view key, std::string_view message) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest.data(),
           &length) == nullptr)
    throw std::runtime_error("HMAC-SHA256 failed");
  // HMAC sets `length` to the 32 bytes of SHA-256; the rest of the larger buffer must stay out of
  // the signature, which comes to 44 characters.
  return Base64(std::string_view(reinterpret_cast<const char*>(digest.data()), length));
}

bool SecureRandomBytes(unsigned char* out, size_t size) {
  // RAND_bytes reports failure as 0 or -1, so only exactly 1 counts as success.
  return RAND_bytes(out, static_cast<int>(size)) == 1;
}

}  // namespace delve::engine::net
