#pragma once
// Installs a verified launcher copy into a game installation (the second hop of the self-update, inside
// command 25 of the copy). The copy is checked again first (LauncherCopyCheck.h). Then, for a reinstall,
// the installation is emptied (KeepingRemoval.h) once none of its files is in use, and bin/ and Profiles/
// are made again. A file of the copy goes to root + "bin/" + its path in the copy, or to root + "Profiles/"
// + its name when that contains "game.version"; when any such target exists and another process uses it
// (platform/FilesInUse.h), nothing is copied and the targets in use are the result.
//
// Each file is written beside its target and renamed over it, and the version file comes last: a crash, a
// kill or a full disk leaves every file either old or new, and the installation's version file old until
// everything else is in place, so the previous launcher still starts and the update can be tried again.
//
// Main thread only.

#include <filesystem>
#include <string>
#include <vector>

namespace SelfUpdate {

struct InstallOutcome {
  // The values are the installation's result codes.
  enum Kind { Installed = 0, Failed = 1, FilesLocked = 2 };
  Kind m_kind = Failed;
  // FilesLocked: the targets in use, as root + "bin/..." or root + "Profiles/...".
  std::vector<std::string> m_lockedFiles;
  // Failed: what went wrong.
  std::string m_reason;
};

struct InstallRequest {
  // The launcher copy's folder (the running copy's own folder).
  std::filesystem::path m_copyFolder;
  // The installation root, with forward slashes.
  std::string m_root;
  bool m_reinstall = false;
  // The running executable's folder, which a reinstall keeps.
  std::filesystem::path m_runningFolder;
};

InstallOutcome InstallLauncherCopy(const InstallRequest& request);

}  // namespace SelfUpdate
