#pragma once
// Launcher builds for the self-update tests: a folder of files with the build's own version file, signed with
// the development key, listing them as files of bin/ as the publisher ships them.
//
// Failures fail the running test; call from its thread.

#include <filesystem>
#include <map>
#include <string>

// Relative path in the build → content.
using LauncherFiles = std::map<std::string, std::string>;

// Writes `files` into `folder` (made if missing) and then its "game.version" of version `version`.
void MakeLauncherCopy(const std::filesystem::path& folder, const LauncherFiles& files,
                      const std::string& version = "2.0.0");

// Writes the signed version file of what `folder` holds now (its "game.version" left out).
void SignLauncherCopy(const std::filesystem::path& folder, const std::string& version = "2.0.0");
