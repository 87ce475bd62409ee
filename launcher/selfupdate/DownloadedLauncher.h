#pragma once
// Command 2702: starts the downloaded launcher copy, the first sub-folder of the download folder, as
//   "<copy>/Launcher.exe" /update|/reinstall "<installation root>" [/UAC]
// in the copy's folder, with the authorisation key in its environment (platform/AuthKeyHandover.h); the
// installation root is the folder above the running executable's folder. The copy is checked first
// (LauncherCopyCheck.h): a copy that fails is deleted with its temporary folder and never started.
//
// Main thread only.

#include <filesystem>
#include <string>
#include <vector>

class AppParams;

namespace SelfUpdate {

// The page's action codes of command 2702.
enum class RunAction { Update = 1, Reinstall = 2 };

// The copy's folder: the first sub-folder of `downloadFolder`; empty when there is none.
std::filesystem::path FindDownloadedCopy(const std::filesystem::path& downloadFolder);

// The copy's arguments (after the program): the mode switch, the installation root, then "/UAC" as the
// running launcher has it.
std::vector<std::string> DownloadedLauncherArguments(const AppParams& params, RunAction action);

enum class RunOutcome { Started, NotStarted, Refused };

// Checks the copy in `downloadFolder` and starts it. Refused: the copy failed its check (or there is none)
// and the whole download folder was deleted; NotStarted: the process could not be created.
RunOutcome RunDownloadedLauncher(const AppParams& params, const std::filesystem::path& downloadFolder,
                                 RunAction action);

}  // namespace SelfUpdate
