#pragma once
// What the game is started with, and how its start ends.
//
// The command line: the launch token after "-launch" (when one can be made), and with progressive download a
// "-playDock" digit. Each value is one argument of its own, never split or interpreted. The secrets travel in
// the environment, never on the command line, where every user could read them: the login and the
// enciphered password ("a_login", "a_password") and the authorisation key ("KR_AUTHKEY", when there is one).
// The name of the shared memory object the game writes its start status into travels in
// "KR_GAME_STATUS_OBJECT".
//
// Pure functions but GameStatusObjectName: any thread.

#include "platform/SpawnedProcess.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Game {

struct GameStart {
  std::string m_login;
  std::string m_password;  // UTF-8
  std::string m_authKey;
  std::optional<std::string> m_launchToken;
  // The "-playDock" digit; none without progressive download.
  std::optional<char> m_playDockDigit;
  // The launcher's process id, from which the password's key is derived.
  uint32_t m_launcherPid = 0;
  std::string m_statusObject;
};

// The game's arguments (the program not included).
std::vector<std::string> GameArguments(const GameStart& start);
// The game's environment: `inherited` without any "a_login", "a_password", "KR_AUTHKEY" or status name of its
// own, then the status name, the authorisation key (when there is one) and, with a login, the login and the
// password (with an empty password only the login).
std::vector<std::string> GameEnvironment(const GameStart& start, const std::vector<std::string>& inherited);

// The start of the status object's name for this user and installation:
// "/LauncherGameMapFile.<uid>.<installation digest>" (launcher/app/InstallationName.h). Each start adds a part
// of its own that nobody can guess (platform/SharedStatus.h), so that no other user can make the object first.
std::string GameStatusObjectName(const std::string& gameRoot, uint32_t userId);

// The start code of a game that ended before reporting: its exit code; -1 when it crashed (SIGSEGV, SIGBUS,
// SIGILL) or could not load (exit code 127: the loader found no library, or the program could not be run);
// 128 + the signal for any other signal that ended it; -2 when how it ended cannot be told.
int32_t StartCodeOfExit(const Platform::ProcessExit& exit);

}  // namespace Game
