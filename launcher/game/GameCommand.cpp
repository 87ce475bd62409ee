/*
 * Turns a GameStart into the argument list and environment of the game process, and turns the way
 * that process ended into a start code. The functions keep no state; the status object's name is
 * made first, because GameEnvironment passes it on.
 */
#include "launcher/game/GameCommand.h"

#include "crypto/PasswordEncoding.h"
#include "launcher/app/InstallationName.h"
#include "nstl/StrProc.h"
#include "platform/AuthKeyHandover.h"

#include <csignal>

namespace Game {
namespace {

constexpr char kLoginVariable[] = "a_login";
constexpr char kPasswordVariable[] = "a_password";
constexpr char kStatusVariable[] = "KR_GAME_STATUS_OBJECT";

// The exit code of a program that the loader or the exec could not run.
constexpr int kCannotRunExitCode = 127;

}  // namespace

std::vector<std::string> GameArguments(const GameStart& start)
{
  std::vector<std::string> args;
  if (start.m_launchToken) {
    args.push_back("-launch");
    args.push_back(*start.m_launchToken);
  }
  if (start.m_playDockDigit) {
    args.push_back("-playDock");
    args.push_back(std::string(1, *start.m_playDockDigit));
  }
  return args;
}

std::vector<std::string> GameEnvironment(const GameStart& start, const std::vector<std::string>& inherited)
{
  std::vector<std::string> environment;
  for (const std::string& entry : inherited) {
    // An entry without '=' is its own name, since substr with npos takes the whole entry. Names
    // are compared whole, so "a_login2=x" stays.
    const std::string name = entry.substr(0, entry.find('='));
    if (name != kLoginVariable && name != kPasswordVariable && name != kStatusVariable &&
        name != Platform::kAuthKeyVariable)
      environment.push_back(entry);
  }
  environment.push_back(std::string(kStatusVariable) + "=" + start.m_statusObject);
  for (const std::string& entry : Platform::AuthKeyEnvironment(start.m_authKey))
    environment.push_back(entry);
  // Without a login a password is dropped too, and the inherited pair is already filtered out, so
  // the game sees neither.
  if (start.m_login.empty())
    return environment;
  environment.push_back(std::string(kLoginVariable) + "=" + start.m_login);
  std::u16string password;
  // A password that does not convert to UTF-16 is left out like an empty one, and the game gets
  // the login alone.
  if (!start.m_password.empty() && StrProc::Utf8ToUtf16(start.m_password, &password) && !password.empty())
    environment.push_back(std::string(kPasswordVariable) + "=" + Crypto::EncodePassword(password, start.m_launcherPid));
  return environment;
}

std::string GameStatusObjectName(const std::string& gameRoot, uint32_t userId)
{
  return "/LauncherGameMapFile." + std::to_string(userId) + "." + InstallationDigest(gameRoot);
}

int32_t StartCodeOfExit(const Platform::ProcessExit& exit)
{
  switch (exit.m_kind) {
  case Platform::ProcessExit::Kind::Exited:
    // Exit code 0 stays 0, which GameFunctor::EndStartWatch takes as a successful start.
    return exit.m_value == kCannotRunExitCode ? -1 : exit.m_value;
  case Platform::ProcessExit::Kind::Signalled:
    if (exit.m_value == SIGSEGV || exit.m_value == SIGBUS || exit.m_value == SIGILL)
      return -1;
    // For example SIGKILL (9) gives 137 and SIGTERM (15) gives 143.
    return 128 + exit.m_value;
  case Platform::ProcessExit::Kind::Running:
  case Platform::ProcessExit::Kind::Unknown:
    break;
  }
  return -2;
}

}  // namespace Game
