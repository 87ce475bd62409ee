#pragma once
// XXTEA, the corrected block TEA cipher (Wheeler and Needham, 1998), over blocks of n >= 2 32-bit words.
// Pure functions: any thread.

#include <array>
#include <cstdint>
#include <span>

namespace Crypto {

using TeaKey = std::array<uint32_t, 4>;

// Encrypt and decrypt `words` in place. A block of fewer than two words is a caller's error: it is
// reported and left unchanged.
void XxteaEncrypt(std::span<uint32_t> words, const TeaKey& key);
void XxteaDecrypt(std::span<uint32_t> words, const TeaKey& key);

}  // namespace Crypto
