#include "crypto/PasswordEncoding.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>

namespace {

TEST(PasswordEncodingTest, EightHexDigitsPerTwoUnitsAndAtLeastTwoWords)
{
  const struct {
    std::u16string password;
    size_t digits;
  } cases[] = {
      {u"A", 16}, {u"ab", 16}, {u"abc", 16}, {u"abcd", 16}, {u"abcde", 24}, {u"abcdef", 24}, {u"abcdefg", 32},
      {std::u16string(u"\U0001F600"), 16},  // one character, two UTF-16 units
  };
  for (const auto& c : cases) {
    std::string encoded = Crypto::EncodePassword(c.password, 4242);
    EXPECT_EQ(encoded.size(), c.digits) << encoded;
    for (char digit : encoded)
      EXPECT_TRUE(std::isdigit(digit) || (digit >= 'A' && digit <= 'F')) << encoded;
  }
}

// The game derives the same key and decodes the same text: these values are the contract with it
// (computed independently of this code).
TEST(PasswordEncodingTest, KeyAndTextAreTheAgreedOnes)
{
  EXPECT_EQ(Crypto::DerivePasswordKey(4242), (Crypto::TeaKey{0x6B53217E, 0x5A45EDDF, 0x91312FA1, 0xF75EE83F}));
  EXPECT_EQ(Crypto::EncodePassword(u"A", 4242), "1B6CC03E2F07F890");
  EXPECT_EQ(Crypto::EncodePassword(u"K\u00E9\u0441\u0442\u0440\u0435\u043B", 4242),
            "3D1B98806C267F9D662CC2C737086FBC");
}

TEST(PasswordEncodingTest, DecodesBackWithTheSameProcessIdOnly)
{
  for (uint32_t pid : {1u, 4242u, UINT32_MAX}) {
    for (std::u16string password : {std::u16string(u"x"), std::u16string(u"pass word"),
                                    std::u16string(u"\u043F\u0430\u0440\u043E\u043B\u044C\U0001F600")}) {
      std::string encoded = Crypto::EncodePassword(password, pid);
      EXPECT_EQ(Crypto::DecodePassword(encoded, pid), password) << encoded;
      EXPECT_NE(Crypto::DecodePassword(encoded, pid + 1), password) << encoded;
      EXPECT_NE(Crypto::EncodePassword(password, pid + 1), encoded);
    }
  }
}

TEST(PasswordEncodingTest, DecodeRejectsWhatIsNotWholeHexWords)
{
  for (const char* text : {"", "1B6CC03E", "1B6CC03E2F07F89", "1B6CC03E2F07F8900", "1B6CC03E2F07F89G",
                           "-B6CC03E2F07F890", "+B6CC03E2F07F890", "1B6CC03E 2F07F89"})
    EXPECT_FALSE(Crypto::DecodePassword(text, 4242)) << '"' << text << '"';
}

}  // namespace
