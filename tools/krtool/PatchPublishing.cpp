/*
 * Builds the folder from which a patch is published. MakePatchFolder drives the work: it checks
 * the key and the names, makes the patch, puts a signed version file beside it, and finally copies
 * the patch tool and signs that copy. It stops at the first failure with the reason in error, and
 * files written by earlier steps stay in the folder. ReadSigningKey and IsGameVersionKey let a
 * caller load and judge the key beforehand.
 */
#include "tools/krtool/PatchPublishing.h"

#include "crypto/VersionSignature.h"
#include "gamebase/GameVersionWriter.h"
#include "io/AtomicFile.h"
#include "patch/PatchNames.h"
#include "tools/krtool/FileBytes.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace KrTool {
namespace {

// '_' separates the pieces of a patch name, so a piece that held one would make the name
// ambiguous, and a slash would turn part of the name into a folder.
bool IsNamePiece(const std::string& piece)
{
  return !piece.empty() && piece.find_first_of("_/\\ \t") == std::string::npos;
}

bool WriteWhole(const std::string& path, std::span<const uint8_t> bytes, std::string& error)
{
  // The view carries its length, so zero bytes inside a signature or version file do not cut the
  // data short.
  if (!IO::ReplaceFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace

bool CheckPatchNames(const std::string& prefix, const std::string& from, const std::string& to, std::string& error)
{
  // Splitting at the first '_' and refusing one in either half allows exactly one in the prefix:
  // "a_b" passes, while "ab", "_b" and "a_b_c" fail.
  const size_t separator = prefix.find('_');
  if (separator == std::string::npos || !IsNamePiece(prefix.substr(0, separator)) ||
      !IsNamePiece(prefix.substr(separator + 1))) {
    error = "the name prefix must be two pieces joined by one '_' (like " + std::string(kDefaultPatchPrefix) +
            "), not '" + prefix + "'";
    return false;
  }
  for (const std::string& version : {from, to}) {
    if (!IsNamePiece(version)) {
      error = "a version in a patch name may not be empty or hold '_', '/' or blanks: '" + version + "'";
      return false;
    }
  }
  return true;
}

// With prefix "a_b" and versions 1.0 and 1.1 this gives "a_b_1.0_1.1_0" followed by the extension.
// PatchFolderName differs just in leaving out the 0. Neither checks its arguments, so
// CheckPatchNames has to run first.
std::string PatchFileName(const std::string& prefix, const std::string& from, const std::string& to)
{
  return prefix + "_" + from + "_" + to + "_0" + std::string(Patch::kPatchExtension);
}

std::string PatchFolderName(const std::string& prefix, const std::string& from, const std::string& to)
{
  return prefix + "_" + from + "_" + to + "_" + std::string(Patch::kPatchExtension);
}

bool ReadSigningKey(const std::string& path, Strong<Crypto::IRsaSign>& key, std::string& error)
{
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, bytes, error))
    return false;
  key = Crypto::CreateRsaSign(bytes);
  std::vector<uint8_t> probe;
  // A public key can be loaded as well, so a trial signature over the key file's own bytes shows
  // whether the private half is there. The signature is thrown away. After a failure key may
  // already hold the unsuitable key, so callers must go by the return value.
  if (!key || !key->Sign(bytes, probe)) {
    error = "'" + path + "' is not a private RSA key (DER)";
    return false;
  }
  return true;
}

// Signs two sample bytes and checks the result as a version signature, which succeeds only if the
// key is the partner of the one used there. A key that cannot sign gives false.
bool IsGameVersionKey(Crypto::IRsaSign& key)
{
  static constexpr uint8_t kProbe[] = {'k', 'r'};
  std::vector<uint8_t> signature;
  return key.Sign(kProbe, signature) && Crypto::VerifyVersionSignature(kProbe, signature);
}

bool WriteSignedVersionFile(const std::string& root, const std::string& version, Crypto::IRsaSign& key,
                            const std::string& out, std::string& error)
{
  std::vector<Strong<Game::GameFolder>> folders;
  const std::string slashRoot = Patch::UnderRoot(root, "");
  // A version file cannot contain its own checksum, so the one in the tree is left out of the
  // description.
  const auto include = [](const std::string& path) { return path != Patch::kVersionFileName; };
  if (!Game::DescribeTree(slashRoot, Game::GameVersionFormat, include, folders, error))
    return false;
  std::vector<uint8_t> file;
  if (!Game::MakeGameVersion5(version, folders, key, file)) {
    error = "cannot sign the version file";
    return false;
  }
  return WriteWhole(out, file, error);
}

bool WriteSignature(const std::string& dataPath, Crypto::IRsaSign& key, const std::string& out, std::string& error)
{
  std::vector<uint8_t> data, signature;
  if (!ReadFileBytes(dataPath, data, error))
    return false;
  if (!key.Sign(data, signature)) {
    error = "cannot sign " + dataPath;
    return false;
  }
  return WriteWhole(out, signature, error);
}

std::string DefaultPatchTool()
{
  return KRTOOL_PATCH_TOOL;
}

bool MakePatchFolder(const PatchFolderRequest& request, Patch::MakeSummary& summary, std::string& error)
{
  if (!request.m_key) {
    error = "no signing key";
    return false;
  }
  if (!CheckPatchNames(request.m_prefix, request.m_from, request.m_to, error))
    return false;
  std::error_code code;
  fs::create_directories(request.m_outDir, code);
  if (code) {
    error = "cannot make " + request.m_outDir + ": " + code.message();
    return false;
  }
  const fs::path out(request.m_outDir);
  const std::string patchPath = (out / PatchFileName(request.m_prefix, request.m_from, request.m_to)).string();
  if (!Patch::MakePatch(request.m_oldRoot, request.m_newRoot, {request.m_from, request.m_to}, patchPath,
                        request.m_options, summary, error))
    return false;
  const std::string versionFile = (out / kVersionFileName).string();
  // An empty path means the version file is generated from the new tree and signed here; otherwise
  // the ready file is copied byte for byte and the key is not used for it.
  if (request.m_signedVersionFile.empty()) {
    if (!WriteSignedVersionFile(request.m_newRoot, request.m_to, *request.m_key, versionFile, error))
      return false;
  } else {
    fs::copy_file(request.m_signedVersionFile, versionFile, fs::copy_options::overwrite_existing, code);
    if (code) {
      error = "cannot copy " + request.m_signedVersionFile + ": " + code.message();
      return false;
    }
  }
  const std::string tool = (out / kPatchToolName).string();
  fs::copy_file(request.m_tool, tool, fs::copy_options::overwrite_existing, code);
  if (code) {
    error = "cannot copy the patch tool " + request.m_tool + ": " + code.message();
    return false;
  }
  fs::permissions(tool, fs::perms(0755), code);
  // The signature is made over the copy in the output folder, so it covers the very bytes that are
  // published and must come after the copying.
  return WriteSignature(tool, *request.m_key, (out / kToolSignatureName).string(), error);
}

}  // namespace KrTool
