/*
 * Checks signatures against the one public key built into the program and tells which kind of key
 * that is.
 */
#include "crypto/VersionSignature.h"

#include "basic/Report.h"
#include "crypto/RsaSign.h"
#include "crypto/detail/GameVersionKeyData.h"

namespace Crypto {

std::span<const uint8_t> GameVersionKey()
{
  return {Detail::kGameVersionKey, Detail::kGameVersionKeySize};
}

bool IsDevelopmentVersionKey()
{
  return Detail::kGameVersionKeyIsDevelopment;
}

const char* GameVersionKeyDescription()
{
  return Detail::kGameVersionKeyIsDevelopment
             ? "built-in development key (tests/keys/dev.pub.der: for tests and the demo only, not for release)"
             : "built-in publisher key";
}

bool VerifyVersionSignature(std::span<const uint8_t> data, std::span<const uint8_t> signature)
{
  // Importing the key on every call gives each caller its own object, which matters because such
  // an object serves one thread at a time.
  Strong<IRsaSign> sign = CreateRsaSign(GameVersionKey());
  if (!sign) {
    KR_REPORT("The built-in game version key does not import");
    return false;
  }
  return sign->Verify(data, signature);
}

}  // namespace Crypto
