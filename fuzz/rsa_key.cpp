// Key import and signature verification on arbitrary bytes: LibTomCrypt's DER parsing of keys given to
// krtool, and of signatures that come with downloaded version files.
#include "crypto/RsaSign.h"
#include "crypto/VersionSignature.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  std::span<const uint8_t> input(data, size);
  static const uint8_t kPayload[] = {'v', 'e', 'r', 's', 'i', 'o', 'n'};
  if (Strong<Crypto::IRsaSign> sign = Crypto::CreateRsaSign(input))
    sign->Verify(kPayload, input);
  Crypto::VerifyVersionSignature(kPayload, input);
  return 0;
}
