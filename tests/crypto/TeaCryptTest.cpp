#include "crypto/TeaCrypt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Hex text of bytes, read as little-endian 32-bit words (the published vectors' convention).
std::vector<uint32_t> Words(const std::string& hex)
{
  std::vector<uint32_t> words(hex.size() / 8);
  for (size_t i = 0; i < hex.size() / 2; ++i)
    words[i / 4] |= uint32_t(std::stoul(hex.substr(2 * i, 2), nullptr, 16)) << (8 * (i % 4));
  return words;
}

Crypto::TeaKey Key(const std::string& hex)
{
  std::vector<uint32_t> words = Words(hex);
  return {words[0], words[1], words[2], words[3]};
}

struct Vector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// The published XXTEA reference vectors (Crypt::XXTEA's test-vectors list): blocks of 2 to 6 words.
const Vector kVectors[] = {
    {"00000000000000000000000000000000", "0000000000000000", "ab043705808c5d57"},
    {"0102040810204080fffefcf8f0e0c080", "0000000000000000", "d1e78be2c746728a"},
    {"9e3779b99b9773e9b979379e6b695156", "ffffffffffffffff", "67ed0ea8e8973fc5"},
    {"0102040810204080fffefcf8f0e0c080", "fffefcf8f0e0c080", "8c3707c01c7fccc4"},
    {"ffffffffffffffffffffffffffffffff", "157c13a850ba5e57306d7791", "b2601cefb078b772abccba6a"},
    {"9e3779b99b9773e9b979379e6b695156", "157c13a850ba5e57306d7791", "579016d143ed6247ac6710dd"},
    {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "0102040810204080fffefcf8f0e0c080", "c0a19f06ebb0d63925aa27f74cc6b2d0"},
    {"9e3779b99b9773e9b979379e6b695156", "0102040810204080fffefcf8f0e0c080", "01b815fd2e4894d13555da434c9d868a"},
    {"0102040810204080fffefcf8f0e0c080", "157c13a850ba5e57306d77916fa2c37be1949616",
     "51f0ffeb46012a245e0c6c4fa097db27caec698d"},
    {"9e3779b99b9773e9b979379e6b695156", "690342f45054a708c475c91db77761bc01b815fd2e4894d1",
     "759e5b212ee58be734d610248e1daa1c9d0647d428b4f95a"},
};

TEST(TeaCryptTest, EncryptsAndDecryptsThePublishedVectors)
{
  for (const Vector& v : kVectors) {
    std::vector<uint32_t> block = Words(v.plain);
    Crypto::XxteaEncrypt(block, Key(v.key));
    EXPECT_EQ(block, Words(v.cipher)) << v.key << " " << v.plain;
    Crypto::XxteaDecrypt(block, Key(v.key));
    EXPECT_EQ(block, Words(v.plain)) << v.key << " " << v.cipher;
  }
}

TEST(TeaCryptTest, BlockShorterThanTwoWordsIsReportedAndLeftAlone)
{
  for (size_t n : {0, 1}) {
    std::vector<uint32_t> block(n, 0x12345678);
    testing::internal::CaptureStdout();
    Crypto::XxteaEncrypt(block, Crypto::TeaKey{1, 2, 3, 4});
    Crypto::XxteaDecrypt(block, Crypto::TeaKey{1, 2, 3, 4});
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(block, std::vector<uint32_t>(n, 0x12345678));
    // Two assertion lines of module TeaCrypt with an empty message.
    EXPECT_EQ(out.rfind("TeaCrypt:", 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
    EXPECT_NE(out.find("\t\nTeaCrypt:"), std::string::npos) << out;
  }
}

}  // namespace
