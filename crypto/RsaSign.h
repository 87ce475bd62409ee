#pragma once
// RSA signatures over data: the MD5 digest of the data, signed as RSASSA-PSS (PKCS #1 v2.1) with MD5 as
// the hash and the mask-generation hash and an 8-byte salt. Keys of any modulus size are accepted.
//
// An IRsaSign is used by one thread at a time; separate objects may run on separate threads.

#include "basic/RefCounter.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Crypto {

class IRsaSign : public RefCounter {
public:
  // Signs `data` into `signature` (the modulus length); false on a library error, or when the key has no
  // private half. The salt comes from the system random source.
  virtual bool Sign(std::span<const uint8_t> data, std::vector<uint8_t>& signature) = 0;
  // True only when `signature` is a valid signature of `data` under the key. A malformed or truncated
  // signature is an invalid one.
  virtual bool Verify(std::span<const uint8_t> data, std::span<const uint8_t> signature) = 0;
};

// Imports a DER key (PKCS #1 RSAPublicKey or RSAPrivateKey, or an X.509 SubjectPublicKeyInfo); null when
// it does not import. Any thread may call it.
Strong<IRsaSign> CreateRsaSign(std::span<const uint8_t> key);

}  // namespace Crypto
