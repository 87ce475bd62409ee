#pragma once
// The manual application's choice of patches (code 3001): the user picks the tool "DudeVuvodud.exe" inside a
// patch folder; a folder that does not fit is refused with its message and the dialog opens again. From the
// accepted folder the chain goes on through the sibling folders named after each patch's target version,
// as long as they are complete, announced, of the same sync number, and lead to a version not yet met.
//
// Main thread only: the dialogs are modal and the tools are run and waited for.

#include "documents/MultiPatch.h"

#include <string>

class IUserDialogs;

namespace PatchesApply {

struct PatchFolder;

class ManualPatchChooser {
public:
  // `installedVersion`: the installed game's version; `announcedVersion`: the version the patch server
  // announced last (empty when it announced none: then every patch is refused).
  ManualPatchChooser(IUserDialogs& dialogs, std::string installedVersion, std::string announcedVersion);

  // The chain the user chose, with the first folder's tool to install; none when the user cancelled.
  Strong<CumulativePatch> Choose();
  // Asks whether to install up to the chain's last version (message 165).
  bool Confirm(const CumulativePatch& patches);

private:
  bool IsAboveAnnounced(const std::string& version) const;
  // Empty when the folder is accepted as the first one, else the message that refuses it.
  std::string Refusal(const PatchFolder& folder) const;
  void AppendChain(const PatchFolder& first, CumulativePatch& patches) const;

  IUserDialogs& m_dialogs;
  std::string m_installedVersion;
  std::string m_announcedVersion;
  std::string m_caption;
};

}  // namespace PatchesApply
