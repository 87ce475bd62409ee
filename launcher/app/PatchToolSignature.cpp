#include "launcher/app/PatchToolSignature.h"

#include "crypto/VersionSignature.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>

namespace {

bool ReadWhole(const std::string& path, std::string& bytes)
{
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return false;
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

std::span<const uint8_t> Bytes(const std::string& text)
{
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::string PatchToolSignatureFile(const std::string& toolPath)
{
  return toolPath + ".sig";
}

PatchToolCheck CheckPatchTool(const std::string& toolPath)
{
  PatchToolCheck check;
  const std::string signaturePath = PatchToolSignatureFile(toolPath);
  if (!ReadWhole(toolPath, check.m_tool))
    check.m_reason = "cannot read the patch tool " + toolPath;
  else if (!ReadWhole(signaturePath, check.m_signature))
    check.m_reason = "the patch tool has no signature " + signaturePath;
  else if (!Crypto::VerifyVersionSignature(Bytes(check.m_tool), Bytes(check.m_signature)))
    check.m_reason = "the signature " + signaturePath + " does not verify the patch tool with the game version key";
  else
    check.m_valid = true;
  return check;
}
