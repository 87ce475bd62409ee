#pragma once
// The launcher process from start to exit: launch parameters and settings, the command line, the bin
// folder rule, the predecessor wait, the single instance, the page archive, the start-up checks, an update
// left unfinished in its commit (handed back to the patch tool) or else the stale patch command file, the
// main window, and the hand-off to the patch tool. Exit code 0 on every path but two that end with 1: the
// terminate command, and an instance name held by another user's process (a message says so).
//
// Main thread only.

#include <string>
#include <vector>

class LauncherApp {
public:
  // The base of the single-instance name.
  static constexpr char kInstanceName[] = "Global\\Launcher";
  // The name only one launcher of this user and installation holds:
  // "Global\Launcher.<effective uid>.<installation digest>" (launcher/app/InstallationName.h).
  static std::string InstanceName(const std::string& gameRoot);
  // The main window's page.
  static constexpr char kMainPage[] = "vfs://Launcher/res/launcher.htm";

  // `args` are the command-line arguments without the program name. Returns the exit code.
  int Run(const std::vector<std::string>& args);

private:
  bool MountPageArchive();
  static std::string PatchCommandFile();
  // When the patch tool's commit journal is unfinished (a kill or power cut in the middle of an update),
  // hands off to the tool again with "patching.cmd" and returns true: the launcher then closes and the
  // tool starts it again once the installation is whole. False when there is nothing to finish or the
  // tool was refused (the user was told; the start goes on and the checks find what the update left).
  bool HandBackUnfinishedUpdate();
  // Deletes a stale "patching.cmd"; false (after message 132) when it cannot be deleted.
  bool DeleteStalePatchCommand();
  void RunMainWindow();

  bool m_hasDisplay = false;
};
