// krtool keygen: makes an RSA key pair for signing game version files.
#include "crypto/RsaKeyPair.h"
#include "tools/krtool/Command.h"
#include "tools/krtool/FileBytes.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace KrTool {
namespace {

constexpr unsigned kDefaultBits = 2048;

bool ParseBits(const char* text, unsigned& bits)
{
  const char* end = text + std::strlen(text);
  // from_chars skips no blanks and takes no sign for an unsigned number, and the whole text must
  // be used up: "4096" passes, while "2048x", " 2048" and an empty text fail.
  auto [last, error] = std::from_chars(text, end, bits);
  return error == std::errc() && last == end;
}

// --bits may stand before or after PREFIX. Everything is checked before the key is generated, so a
// usage mistake costs no generation time and writes no file.
int RunKeygen(std::span<char*> args)
{
  const char* prefix = nullptr;
  unsigned bits = kDefaultBits;
  for (size_t i = 0; i < args.size(); ++i) {
    if (!std::strcmp(args[i], "--bits")) {
      if (i + 1 == args.size() || !ParseBits(args[i + 1], bits))
        return Fail(kUsage, "--bits needs a number");
      ++i;
    } else if (!prefix && args[i][0] != '-') {
      // The first argument without a leading dash is the prefix; a second one falls through to the
      // error below.
      prefix = args[i];
    } else {
      return Fail(kUsage, std::string("unexpected argument '") + args[i] + "' (see krtool keygen --help)");
    }
  }
  if (!prefix)
    return Fail(kUsage, "keygen needs PREFIX (see krtool keygen --help)");
  // Tested after the loop so that it covers the default too. A size of 2050 is refused, since it
  // is not a multiple of 16.
  if (!Crypto::IsSupportedRsaKeySize(bits))
    return Fail(kUsage, "--bits must be a multiple of 16 from " + std::to_string(Crypto::kMinRsaKeyBits) +
                            " to " + std::to_string(Crypto::kMaxRsaKeyBits));

  std::optional<Crypto::RsaKeyPair> pair = Crypto::GenerateRsaKeyPair(bits);
  if (!pair)
    return Fail(kFailed, "key generation failed");
  // Plain concatenation, so the prefix may hold a folder: "keys/release" gives
  // "keys/release.key.der" and "keys/release.pub.der".
  const std::string privatePath = std::string(prefix) + ".key.der";
  const std::string publicPath = std::string(prefix) + ".pub.der";
  // The private key is written first and the second write is skipped if that fails, so a refused
  // private key also leaves the existing public key, its counterpart, in place.
  std::string error;
  // An existing private key may be the only copy of a publisher's key: never replace it.
  if (!WriteFileBytes(privatePath, pair->privateKey, 0600, Overwrite::kRefuse, error) ||
      !WriteFileBytes(publicPath, pair->publicKey, 0644, Overwrite::kAllow, error))
    return Fail(kUsage, error);
  std::printf("wrote %s (private, keep it secret) and %s (public), %u bits\n", privatePath.c_str(),
              publicPath.c_str(), bits);
  return kOk;
}

}  // namespace
}  // namespace KrTool

KRTOOL_COMMAND(keygen, "keygen", "PREFIX [--bits N]",
               "Makes an RSA key pair for signing game version files: PREFIX.key.der (PKCS #1 RSAPrivateKey,\n"
               "DER, readable by its owner only) and PREFIX.pub.der (PKCS #1 RSAPublicKey, DER), N bits (default\n"
               "2048). An existing PREFIX.key.der is never replaced.",
               KrTool::RunKeygen)
