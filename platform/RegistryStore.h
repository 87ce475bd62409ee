#pragma once
// The user's key/value store that stands for the registry: values under key paths such as
// "Corvid\PatchSystem\MainPatchDlg", kept in $XDG_CONFIG_HOME/KestrelLauncher/registry.ini (one group per
// key path). A launcher elevated on behalf of a user (platform/InvokingUser.h) keeps that user's store,
// ~user/.config/... without XDG_CONFIG_HOME, and leaves the file and the folders it made to that user.
// Errors are reported by the results only; callers ignore them where the design does.
//
// Main thread only (each write rewrites the file).

#include <cstdint>
#include <optional>
#include <string>

namespace Platform {

class RegistryStore {
public:
  // The store's file.
  static std::string FilePath();

  static std::optional<uint32_t> ReadDword(const std::string& keyPath, const std::string& name);
  static bool WriteDword(const std::string& keyPath, const std::string& name, uint32_t value);
  static std::optional<std::string> ReadString(const std::string& keyPath, const std::string& name);
  static bool WriteString(const std::string& keyPath, const std::string& name, const std::string& value);
};

}  // namespace Platform
