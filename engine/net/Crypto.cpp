/*
 * Packs and unpacks gzip data through zlib, formats random version 4 UUIDs and percent-codes form
 * values. The functions share no state. RandomUuidV4 gets its bytes from SecureRandomBytes, which
 * each platform's own source defines. Failures on the producing side throw, while the two decoders
 * answer malformed input with nullopt.
 */
#include "engine/net/Crypto.h"

#include <zlib.h>

#include <array>
#include <cstdio>
#include <stdexcept>

namespace delve::engine::net {

std::string Gzip(std::string_view bytes) {
  z_stream z{};
  // 15 window bits + 16: a gzip header and trailer instead of zlib's.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("gzip: cannot start zlib");
  // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH can complete
  // the stream; the excess is cut off by total_out afterwards.
  std::string out(deflateBound(&z, bytes.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("gzip: compression failed");
  return out;
}

std::optional<std::string> Gunzip(std::string_view bytes) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) return std::nullopt;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  std::string out;
  std::array<char, 16384> chunk{};
  int rc = Z_OK;
  // Inflates in 16 KiB steps, since the unpacked size is not known beforehand. Z_OK means there is
  // more to do, and any other code ends the loop.
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(chunk.data());
    z.avail_out = static_cast<uInt>(chunk.size());
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(chunk.data(), chunk.size() - z.avail_out);
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  inflateEnd(&z);
  // Input that stops before the gzip trailer never reaches Z_STREAM_END, so a truncated stream
  // gives nullopt and not its partial text.
  if (rc != Z_STREAM_END) return std::nullopt;
  return out;
}

std::string RandomUuidV4() {
  std::array<unsigned char, 16> b{};
  if (!SecureRandomBytes(b.data(), b.size()))
    throw std::runtime_error("no secure random source for an id");
  // The high nibble of byte 6 becomes the version and the top two bits of byte 8 the variant: 0xa7
  // turns into 0x47, and 0xff into 0xbf.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  char text[37];
  std::snprintf(text, sizeof text,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return text;
}

std::string FormEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : text) {
    // Unsigned, so that a byte above 0x7f gives a valid index into kHex: 0xE9 becomes "%E9".
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::optional<std::string> FormDecode(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // FormEncode writes a space as "%20", but other encoders send '+', so both forms are read.
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%') {
      // Both hex digits must exist: "%41" passes with i = 0 and size 3, while "%4" is refused.
      if (i + 2 >= text.size()) return std::nullopt;
      const int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace delve::engine::net
