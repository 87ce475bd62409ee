/*
 * Packs a UTF-16 password into 32-bit words, encrypts them under a key derived from a process id
 * and writes them as hexadecimal digits. Decoding runs the same steps backwards. Both directions
 * derive the key afresh, so they agree only when given the same process id.
 */
#include "crypto/PasswordEncoding.h"

#include "crypto/Md5.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

namespace Crypto {
namespace {

constexpr std::string_view kKeyLabel = "Kestrel Realms password key ";
constexpr size_t kHexDigitsPerWord = 8;

}  // namespace

TeaKey DerivePasswordKey(uint32_t processId)
{
  Md5 md5;
  md5.Update(kKeyLabel.data(), kKeyLabel.size());
  char digits[16];
  // A 32-bit id has at most 10 digits, so the buffer suffices and the conversion cannot fail.
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, processId);
  md5.Update(digits, size_t(end - digits));
  Md5Digest digest = md5.Final();
  TeaKey key{};
  // Shifts make the result independent of the machine's byte order: bytes 01 02 03 04 give
  // 0x04030201.
  for (size_t i = 0; i < key.size(); ++i)
    key[i] = uint32_t(digest[4 * i]) | uint32_t(digest[4 * i + 1]) << 8 | uint32_t(digest[4 * i + 2]) << 16 |
             uint32_t(digest[4 * i + 3]) << 24;
  return key;
}

std::string EncodePassword(std::u16string_view password, uint32_t processId)
{
  // Rounds up: three units take two words, and a single unit still gets the two XXTEA needs.
  std::vector<uint32_t> words(std::max<size_t>(2, (password.size() + 1) / 2), 0);
  for (size_t i = 0; i < password.size(); ++i)
    words[i / 2] |= uint32_t(password[i]) << (i % 2 ? 16 : 0);
  XxteaEncrypt(words, DerivePasswordKey(processId));

  std::string encoded;
  encoded.reserve(words.size() * kHexDigitsPerWord);
  for (uint32_t word : words) {
    char hex[kHexDigitsPerWord + 1];
    // Leading zeros keep each word at eight digits, which lets the decoder cut by position.
    std::snprintf(hex, sizeof hex, "%08X", unsigned(word));
    encoded += hex;
  }
  return encoded;
}

std::optional<std::u16string> DecodePassword(std::string_view encoded, uint32_t processId)
{
  if (encoded.size() % kHexDigitsPerWord != 0 || encoded.size() < 2 * kHexDigitsPerWord)
    return std::nullopt;
  std::vector<uint32_t> words(encoded.size() / kHexDigitsPerWord);
  for (size_t i = 0; i < words.size(); ++i) {
    const char* first = encoded.data() + i * kHexDigitsPerWord;
    const char* last = first + kHexDigitsPerWord;
    auto [end, error] = std::from_chars(first, last, words[i], 16);
    // Parsing stops at the first non-hexadecimal character without an error, so the end must be
    // compared too.
    if (error != std::errc() || end != last)
      return std::nullopt;
  }
  XxteaDecrypt(words, DerivePasswordKey(processId));

  std::u16string password;
  for (uint32_t word : words) {
    password.push_back(char16_t(word & 0xFFFF));
    password.push_back(char16_t(word >> 16));
  }
  while (!password.empty() && password.back() == u'\0')
    password.pop_back();
  return password;
}

}  // namespace Crypto
