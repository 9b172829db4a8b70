/*
 * Pins down the helpers from Crypto.h: message signing, gzip, UUIDs and form encoding. Signatures
 * are compared with published vectors, while the gzip and form codecs are checked by round trip
 * and must return nullopt for malformed input.
 */
#include <gtest/gtest.h>

#include <regex>

#include "engine/net/Crypto.h"

namespace delve::engine::net {
namespace {

TEST(NetCodec, HmacSha256MatchesTheStandardVectors) {
  // RFC 4231, test cases 1 and 2.
  EXPECT_EQ(HmacSha256Base64(std::string(20, '\x0b'), "Hi There"),
            "sDRMYdjbOFNcqK/OrwvxK4gdwgDJgz2nJuk3bC4yz/c=");
  EXPECT_EQ(HmacSha256Base64("Jefe", "what do ya want for nothing?"),
            "W9zBRr9gdU5qBCQmCJV1x1oAPwidJzmDnexYuWTsOEM=");
}

TEST(NetCodec, GzipRoundTripsAndRejectsOtherBytes) {
  // The long run of one letter compresses well, so the size check below holds despite gzip's
  // header and trailer.
  const std::string text = std::string(5000, 'a') + "[{\"event_id\":\"Start:level_3\"}]";
  const std::string packed = Gzip(text);
  ASSERT_GE(packed.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x1f);  // gzip magic
  EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x8b);
  EXPECT_LT(packed.size(), text.size());
  EXPECT_EQ(Gunzip(packed), text);
  EXPECT_EQ(Gunzip("not gzip"), std::nullopt);
  EXPECT_EQ(Gunzip(packed.substr(0, packed.size() / 2)), std::nullopt) << "truncated";
}

TEST(NetCodec, UuidsAreVersion4InLowerCaseAndDiffer) {
  // The fixed 4 is the version; [89ab] are the digits whose top two bits are 10, the variant.
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  const std::string a = RandomUuidV4(), b = RandomUuidV4();
  EXPECT_TRUE(std::regex_match(a, form)) << a;
  EXPECT_NE(a, b);
}

TEST(NetCodec, FormEncodingRoundTrips) {
  // Includes the separators & and = and the escape character % itself.
  const std::string text = "[{\"_eventName\":\"level_start\",\"LevelId\":-1}] a&b=c|d%";
  const std::string encoded = FormEncode(text);
  EXPECT_EQ(encoded.find_first_of("&=| \"{"), std::string::npos) << encoded;
  EXPECT_EQ(FormDecode(encoded), text);
  // An escape needs two hex digits: this one is cut short, the next has none.
  EXPECT_EQ(FormDecode("a%2"), std::nullopt);
  EXPECT_EQ(FormDecode("a%zz"), std::nullopt);
}

}  // namespace
}  // namespace delve::engine::net
