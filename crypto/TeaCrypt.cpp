/*
 * Encrypts and decrypts a block of 32-bit words in place with XXTEA. Decryption walks the words
 * and the running sum in the opposite order and subtracts what encryption added, using the same
 * mixing function and cycle count. The arithmetic wraps modulo 2^32, which the reversal relies on.
 */
#include "crypto/TeaCrypt.h"

#include "basic/Report.h"

namespace Crypto {
namespace {

constexpr uint32_t kDelta = 0x9E3779B9;

uint32_t Mix(uint32_t y, uint32_t z, uint32_t sum, size_t p, uint32_t e, const TeaKey& key)
{
  return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
}

// Short blocks get more cycles: 32 for two words, 6 for more than 52.
uint32_t Cycles(size_t n)
{
  return uint32_t(6 + 52 / n);
}

}  // namespace

void XxteaEncrypt(std::span<uint32_t> words, const TeaKey& key)
{
  const size_t n = words.size();
  if (!KR_CHECK(n >= 2, ""))
    return;
  uint32_t sum = 0;
  uint32_t z = words[n - 1];
  for (uint32_t cycle = Cycles(n); cycle > 0; --cycle) {
    sum += kDelta;
    const uint32_t e = (sum >> 2) & 3;
    for (size_t p = 0; p < n; ++p) {
      // The last word's neighbour is the first one, already changed in this cycle.
      const uint32_t y = words[p + 1 < n ? p + 1 : 0];
      z = words[p] += Mix(y, z, sum, p, e, key);
    }
  }
}

void XxteaDecrypt(std::span<uint32_t> words, const TeaKey& key)
{
  const size_t n = words.size();
  if (!KR_CHECK(n >= 2, ""))
    return;
  const uint32_t cycles = Cycles(n);
  uint32_t sum = cycles * kDelta;
  uint32_t y = words[0];
  for (uint32_t cycle = cycles; cycle > 0; --cycle) {
    const uint32_t e = (sum >> 2) & 3;
    // Tests before decrementing, so the unsigned index runs from n - 1 down to 0.
    for (size_t p = n; p-- > 0;) {
      const uint32_t z = words[p > 0 ? p - 1 : n - 1];
      y = words[p] -= Mix(y, z, sum, p, e, key);
    }
    sum -= kDelta;
  }
}

}  // namespace Crypto
