#pragma once
// What `krtool patch make` and `krtool release` share: the publisher's patch folder, which is what the
// launcher downloads or the user picks for a manual update:
//   <PREFIX>_<FROM>_<TO>_0.patch   the patch (PatchFormat.h); the "_"-separated name tells the launcher the
//                                  start version (third piece) and the target (fourth)
//   game.version                   the target tree's version file, signed with the publisher's key
//   DudeVuvodud.exe                the patch tool that applies it
//   DudeVuvodud.exe.sig            the tool's detached signature under the same key (RSA-PSS), which the
//                                  launcher checks before it installs the tool
// The launcher's manual chain search looks beside a patch folder for the next one by the pattern
// "<PREFIX>_<TO>_*_.patch", so folders meant to chain are named "<PREFIX>_<FROM>_<TO>_.patch"
// (PatchFolderName).
//
// Main thread of krtool; the functions keep no state.

#include "basic/RefCounter.h"
#include "crypto/RsaSign.h"
#include "patch/PatchMaker.h"

#include <cstdint>
#include <string>

namespace KrTool {

// The default name prefix: two "_"-separated pieces.
constexpr const char* kDefaultPatchPrefix = "KR_Patch";
constexpr const char* kPatchToolName = "DudeVuvodud.exe";
constexpr const char* kToolSignatureName = "DudeVuvodud.exe.sig";
constexpr const char* kVersionFileName = "game.version";

// False with `error` set unless `prefix` is two non-empty pieces joined by one "_", and each version is
// non-empty without "_", "/" or blanks, so that the names parse back.
bool CheckPatchNames(const std::string& prefix, const std::string& from, const std::string& to, std::string& error);
std::string PatchFileName(const std::string& prefix, const std::string& from, const std::string& to);
std::string PatchFolderName(const std::string& prefix, const std::string& from, const std::string& to);

// The private key in a DER file; false with `error` set when it cannot be read or holds no private key.
bool ReadSigningKey(const std::string& path, Strong<Crypto::IRsaSign>& key, std::string& error);

// True when `key` is the private half of the game version key built into this program; launchers and
// patch tools of this build refuse anything else.
bool IsGameVersionKey(Crypto::IRsaSign& key);

// Writes `out` (atomically): the signed format-5 version file of the tree under `root` (its own
// Profiles/game.version left out) naming `version`.
bool WriteSignedVersionFile(const std::string& root, const std::string& version, Crypto::IRsaSign& key,
                            const std::string& out, std::string& error);

// Writes `data`'s detached signature under `key` to `out` (atomically).
bool WriteSignature(const std::string& dataPath, Crypto::IRsaSign& key, const std::string& out, std::string& error);

// The patch tool of this build; `--tool` overrides it.
std::string DefaultPatchTool();

struct PatchFolderRequest {
  std::string m_oldRoot;
  std::string m_newRoot;
  std::string m_outDir;  // made when missing; files of the same names are replaced
  std::string m_from;
  std::string m_to;
  std::string m_prefix = kDefaultPatchPrefix;
  std::string m_tool = DefaultPatchTool();
  Crypto::IRsaSign* m_key = nullptr;
  // A version file already signed for NEW_ROOT, copied as it is, so that every copy of a release's version
  // file is the same file; empty: one is made and signed.
  std::string m_signedVersionFile;
  Patch::MakeOptions m_options;
};

// Makes the patch folder; `summary` tells what the patch holds. False with `error` set on any failure.
bool MakePatchFolder(const PatchFolderRequest& request, Patch::MakeSummary& summary, std::string& error);

}  // namespace KrTool
