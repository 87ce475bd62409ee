#pragma once
// A user settings file of the test's own: written from the given lines into a temporary folder and loaded
// into the registry, so the settings a case reads start from known values whatever earlier cases left.

#include "config/GlobalValue.h"
#include "tests/io/TempFolder.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class UserSettingsFile {
public:
  explicit UserSettingsFile(std::string_view lines);

  const std::filesystem::path& Path() const { return m_path; }
  // The file's lines as saved, without line ends and the byte-order mark.
  std::vector<std::string> Lines() const;
  bool HasLine(std::string_view line) const;

private:
  TempFolder m_folder;
  std::filesystem::path m_path;
};

// The registry's current value of `name`.
GlobalValue Setting(const std::string& name);
