#include "crypto/Md5.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

std::string Hex(const Crypto::Md5Digest& digest)
{
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t byte : digest) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

std::span<const uint8_t> Bytes(std::string_view text)
{
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

struct Rfc1321Case {
  std::string_view message;
  const char* digest;
};

// The test suite of RFC 1321, appendix A.5.
const Rfc1321Case kRfc1321Suite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5Test, MatchesTheRfc1321Suite)
{
  for (const Rfc1321Case& c : kRfc1321Suite)
    EXPECT_EQ(Hex(Crypto::ComputeMd5(Bytes(c.message))), c.digest) << '"' << c.message << '"';
}

TEST(Md5Test, PiecesAcrossBlockBoundariesGiveTheWholeDigest)
{
  const Rfc1321Case& longest = kRfc1321Suite[6];
  for (size_t piece : {1, 7, 63, 64, 65}) {
    Crypto::Md5 md5;
    for (size_t at = 0; at < longest.message.size(); at += piece)
      md5.Update(Bytes(longest.message.substr(at, piece)));
    EXPECT_EQ(Hex(md5.Final()), longest.digest) << "pieces of " << piece;
  }
}

TEST(Md5Test, FinalStartsANewMessage)
{
  Crypto::Md5 md5;
  md5.Update(Bytes("message digest"));
  md5.Final();
  md5.Update(Bytes("abc"));
  EXPECT_EQ(Hex(md5.Final()), kRfc1321Suite[2].digest);
  EXPECT_EQ(Hex(md5.Final()), kRfc1321Suite[0].digest);
}

}  // namespace
