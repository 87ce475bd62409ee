// krtool sign: signs a file with a private key, as game version files are signed.
#include "crypto/RsaSign.h"
#include "tools/krtool/Command.h"
#include "tools/krtool/FileBytes.h"

#include <cstdio>

namespace KrTool {
namespace {

// Reads the key and the file whole into memory, signs the data and writes the signature to the
// third path. Each step returns on failure, always with kUsage, so the signature path is not
// touched until signing has succeeded.
int RunSign(std::span<char*> args)
{
  if (args.size() != 3)
    return Fail(kUsage, "sign needs KEY.der FILE SIG (see krtool sign --help)");
  const std::string keyPath = args[0], filePath = args[1], signaturePath = args[2];
  std::vector<uint8_t> key, data;
  std::string error;
  // The key is read first; if that fails, the file is not read and `error` describes the key.
  if (!ReadFileBytes(keyPath, key, error) || !ReadFileBytes(filePath, data, error))
    return Fail(kUsage, error);
  Strong<Crypto::IRsaSign> sign = Crypto::CreateRsaSign(key);
  if (!sign)
    return Fail(kUsage, "not an RSA key (DER): '" + keyPath + "'");
  std::vector<uint8_t> signature;
  // A key can load above and still lack its private part, which shows only when signing is tried.
  if (!sign->Sign(data, signature))
    return Fail(kUsage, "cannot sign with '" + keyPath + "': it holds no private key");
  if (!WriteFileBytes(signaturePath, signature, 0644, Overwrite::kAllow, error))
    return Fail(kUsage, error);
  std::printf("signed %s into %s (%zu bytes)\n", filePath.c_str(), signaturePath.c_str(), signature.size());
  return kOk;
}

}  // namespace
}  // namespace KrTool

KRTOOL_COMMAND(sign, "sign", "KEY.der FILE SIG",
               "Writes to SIG the signature of FILE under the private key KEY.der: RSASSA-PSS over FILE's MD5\n"
               "digest, MD5 as the hash and mask hash, 8-byte salt.",
               KrTool::RunSign)
