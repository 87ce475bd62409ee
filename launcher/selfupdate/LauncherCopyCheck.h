#pragma once
// Whether a downloaded launcher copy may run and be installed: its own "game.version" must load and verify
// with the built-in game version key, and every other file of the copy (in sub-folders too) must be listed
// in it as a file of bin/ ("bin/" + the path inside the copy) with the same size, quick hash and MD5. The
// copy holds nothing else: no links, no special files. So nothing that the publisher did not sign is started
// by the running launcher or installed by the copy.
//
// Main thread only (the files are read inside commands 2702 and 25).

#include <filesystem>
#include <string>

namespace SelfUpdate {

// The name of a copy's version file; a copy's files whose names contain it are installed into Profiles/.
constexpr char kVersionFileName[] = "game.version";

struct CopyCheck {
  bool m_passed = false;
  // Why the copy was refused; empty when it passed.
  std::string m_reason;
  explicit operator bool() const { return m_passed; }
};

CopyCheck CheckLauncherCopy(const std::filesystem::path& copyFolder);

}  // namespace SelfUpdate
