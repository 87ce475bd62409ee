#include "launcher/app/SignedProgram.h"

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

std::string SignatureFile(const std::string& programPath)
{
  return programPath + kSignatureSuffix;
}

SignedProgramCheck CheckSignedProgram(const std::string& programPath)
{
  SignedProgramCheck check;
  const std::string signaturePath = SignatureFile(programPath);
  if (!ReadWhole(programPath, check.m_program))
    check.m_reason = "cannot read " + programPath;
  else if (!ReadWhole(signaturePath, check.m_signature))
    check.m_reason = programPath + " has no signature " + signaturePath;
  else if (!Crypto::VerifyVersionSignature(Bytes(check.m_program), Bytes(check.m_signature)))
    check.m_reason =
        "the signature " + signaturePath + " does not verify " + programPath + " with the game version key";
  else
    check.m_valid = true;
  return check;
}
