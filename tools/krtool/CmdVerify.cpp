// krtool verify: checks a signature as the launcher checks game version files.
#include "crypto/RsaSign.h"
#include "tools/krtool/Command.h"
#include "tools/krtool/FileBytes.h"

#include <cstdio>

namespace KrTool {
namespace {

// Reads the key, the file and the signature whole into memory and lets a verifier built from the
// key judge the other two, returning kFailed for a signature that does not match and kUsage for a
// wrong argument count, an unreadable input or an unusable key.
int RunVerify(std::span<char*> args)
{
  if (args.size() != 3)
    return Fail(kUsage, "verify needs PUB.der FILE SIG (see krtool verify --help)");
  const std::string keyPath = args[0], filePath = args[1], signaturePath = args[2];
  std::vector<uint8_t> key, data, signature;
  std::string error;
  // The || chain stops at the first read that fails, so error describes that file and the later
  // ones are not opened.
  if (!ReadFileBytes(keyPath, key, error) || !ReadFileBytes(filePath, data, error) ||
      !ReadFileBytes(signaturePath, signature, error))
    return Fail(kUsage, error);
  Strong<Crypto::IRsaSign> verifier = Crypto::CreateRsaSign(key);
  if (!verifier)
    return Fail(kUsage, "not an RSA key (DER): '" + keyPath + "'");
  if (!verifier->Verify(data, signature)) {
    std::printf("%s: signature NOT valid\n", filePath.c_str());
    return kFailed;
  }
  std::printf("%s: signature valid\n", filePath.c_str());
  return kOk;
}

}  // namespace
}  // namespace KrTool

KRTOOL_COMMAND(verify, "verify", "PUB.der FILE SIG",
               "Checks that SIG is a valid signature of FILE under the key PUB.der (as made by krtool sign).\n"
               "Exit code 0: valid; 1: not valid; 2: usage or I/O error.",
               KrTool::RunVerify)
