#pragma once
// The patch tool runs with the user's rights over the whole installation and arrives with downloaded or
// user-chosen patches, so the launcher runs or installs only a tool that the publisher signed: beside the
// tool lies its detached signature "<tool>.sig", an RSA-PSS signature of the tool's bytes under the game
// version key (as `krtool sign` makes it).
//
// Any thread.

#include <string>

// The signature file that belongs to the tool at `toolPath`.
std::string PatchToolSignatureFile(const std::string& toolPath);

struct PatchToolCheck {
  bool m_valid = false;
  // Why the tool is refused; empty when it is valid.
  std::string m_reason;
  // The tool's and the signature's bytes as they were verified, so that what is installed is what was checked.
  std::string m_tool;
  std::string m_signature;
};

// Reads the tool at `toolPath` and its signature and verifies them with the game version key.
PatchToolCheck CheckPatchTool(const std::string& toolPath);
