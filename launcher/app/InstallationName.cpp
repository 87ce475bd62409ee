#include "launcher/app/InstallationName.h"

#include "crypto/Md5.h"
#include "nstl/StrProc.h"

#include <filesystem>
#include <system_error>

std::string CanonicalGameRoot(const std::string& gameRoot)
{
  namespace fs = std::filesystem;
  std::error_code error;
  std::string text = fs::weakly_canonical(fs::absolute(gameRoot, error), error).string();
  while (text.size() > 1 && text.back() == '/')
    text.pop_back();
  return text;
}

std::string InstallationDigest(const std::string& gameRoot)
{
  const std::string root = CanonicalGameRoot(gameRoot);
  Crypto::Md5Digest digest = Crypto::ComputeMd5({reinterpret_cast<const uint8_t*>(root.data()), root.size()});
  return StrProc::HexEncode(digest.data(), 8);
}
