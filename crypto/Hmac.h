#pragma once
// HMAC-SHA-256 (RFC 2104 over FIPS 180-4) through OpenSSL: authenticates short texts under a shared key.
// Pure function: any thread.

#include <array>
#include <cstdint>
#include <string_view>

namespace Crypto {

using HmacSha256Digest = std::array<uint8_t, 32>;

HmacSha256Digest HmacSha256(std::string_view key, std::string_view message);

}  // namespace Crypto
