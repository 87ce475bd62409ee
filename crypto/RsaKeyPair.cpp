#include "crypto/RsaKeyPair.h"

#include "crypto/detail/RsaKey.h"

namespace Crypto {

bool IsSupportedRsaKeySize(unsigned bits)
{
  // Both primes get half the modulus in whole bytes.
  return bits >= kMinRsaKeyBits && bits <= kMaxRsaKeyBits && bits % 16 == 0;
}

std::optional<RsaKeyPair> GenerateRsaKeyPair(unsigned bits)
{
  if (!IsSupportedRsaKeySize(bits))
    return std::nullopt;
  Detail::RsaKey key;
  RsaKeyPair pair;
  if (!key.Generate(bits) || !key.Export(PK_PRIVATE, pair.privateKey) || !key.Export(PK_PUBLIC, pair.publicKey))
    return std::nullopt;
  return pair;
}

}  // namespace Crypto
