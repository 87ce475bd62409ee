#pragma once
// Making RSA key pairs for signing (publisher tools and tests; the launcher only verifies).

#include <cstdint>
#include <optional>
#include <vector>

namespace Crypto {

// The modulus sizes key generation supports (LibTomCrypt's range); the size must be a multiple of 16.
constexpr unsigned kMinRsaKeyBits = 1024;
constexpr unsigned kMaxRsaKeyBits = 4096;

struct RsaKeyPair {
  std::vector<uint8_t> privateKey;  // PKCS #1 RSAPrivateKey, DER
  std::vector<uint8_t> publicKey;   // PKCS #1 RSAPublicKey, DER
};

bool IsSupportedRsaKeySize(unsigned bits);

// A new key pair with public exponent 65537 from the system random source; nothing for an unsupported
// size or a library error. Takes seconds for 4096 bits. Any thread may call it.
std::optional<RsaKeyPair> GenerateRsaKeyPair(unsigned bits);

}  // namespace Crypto
