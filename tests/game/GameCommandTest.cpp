// How the game is started (arguments, environment, status object name) and how a start that ended is told.
#include "crypto/PasswordEncoding.h"
#include "launcher/game/GameCommand.h"
#include "tests/io/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

using Game::GameStart;
using Platform::ProcessExit;

// The whole list is walked, so of two entries with the same name the later one wins. An absent
// name gives "<unset>", which keeps it apart from a variable that is set to nothing. For "a_login"
// the value starts at 7 + 1 = 8, just past the "=".
std::string ValueOf(const std::vector<std::string>& environment, const std::string& name)
{
  std::string found = "<unset>";
  for (const std::string& entry : environment)
    if (entry.rfind(name + "=", 0) == 0)
      found = entry.substr(name.size() + 1);
  return found;
}

TEST(GameCommand, ArgumentsCarryTokenAndPlayDockDigitEachAsOneArgumentAndNeverTheKey)
{
  GameStart start;
  start.m_launchToken = "12.ab";
  // Blanks and shell characters would show at once if the key were split or read by a shell on its
  // way.
  start.m_authKey = "key with blanks; $(rm -rf /)";
  start.m_playDockDigit = '2';
  // Comparing the complete list also proves that the key is in none of the arguments.
  EXPECT_EQ(Game::GameArguments(start), (std::vector<std::string>{"-launch", "12.ab", "-playDock", "2"}));
}

TEST(GameCommand, NothingOptionalGivesNoArguments)
{
  EXPECT_TRUE(Game::GameArguments(GameStart()).empty());
}

TEST(GameCommand, TheKeyGoesToTheEnvironmentAndOnlyTheLaunchersOwn)
{
  GameStart start;
  start.m_authKey = "key with blanks; $(rm -rf /)";
  EXPECT_EQ(ValueOf(Game::GameEnvironment(start, {"KR_AUTHKEY=inherited"}), "KR_AUTHKEY"), start.m_authKey);
  EXPECT_EQ(ValueOf(Game::GameEnvironment(GameStart(), {"KR_AUTHKEY=inherited"}), "KR_AUTHKEY"), "<unset>")
      << "without a key of the launcher's, none reaches the game";
}

TEST(GameCommand, LoginAndEncipheredPasswordGoToTheEnvironmentOnly)
{
  GameStart start;
  start.m_login = "hero";
  start.m_password = "pässwörd";
  // The launcher's process id goes into the password's encoding: the decoding below succeeds with
  // the same 4242.
  start.m_launcherPid = 4242;
  start.m_statusObject = "/LauncherGameMapFile.1.x";
  const std::vector<std::string> environment = Game::GameEnvironment(start, {"PATH=/bin", "HOME=/root"});
  EXPECT_EQ(ValueOf(environment, "PATH"), "/bin");
  EXPECT_EQ(ValueOf(environment, "a_login"), "hero");
  EXPECT_EQ(ValueOf(environment, "KR_GAME_STATUS_OBJECT"), "/LauncherGameMapFile.1.x");
  const std::string encoded = ValueOf(environment, "a_password");
  // Looks for the clear text before decoding, as a value passed on unchanged must fail here.
  EXPECT_EQ(encoded.find("pässwörd"), std::string::npos);
  std::optional<std::u16string> decoded = Crypto::DecodePassword(encoded, 4242);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, u"pässwörd");
  for (const std::string& arg : Game::GameArguments(start))
    EXPECT_EQ(arg.find("pässwörd"), std::string::npos);
}

TEST(GameCommand, WithoutLoginNoCredentialsReachTheGameNotEvenInheritedOnes)
{
  GameStart start;
  const std::vector<std::string> environment =
      Game::GameEnvironment(start, {"a_login=someone", "a_password=00112233AABBCCDD", "KR_GAME_STATUS_OBJECT=/old", "X=1"});
  EXPECT_EQ(ValueOf(environment, "a_login"), "<unset>");
  EXPECT_EQ(ValueOf(environment, "a_password"), "<unset>");
  // Empty and not "<unset>": the variable is still handed over, with this start's empty object
  // name in place of the inherited "/old".
  EXPECT_EQ(ValueOf(environment, "KR_GAME_STATUS_OBJECT"), "");
  EXPECT_EQ(ValueOf(environment, "X"), "1");
}

TEST(GameCommand, AnEmptyPasswordGivesTheLoginAlone)
{
  GameStart start;
  start.m_login = "hero";
  const std::vector<std::string> environment = Game::GameEnvironment(start, {});
  EXPECT_EQ(ValueOf(environment, "a_login"), "hero");
  EXPECT_EQ(ValueOf(environment, "a_password"), "<unset>");
}

TEST(GameCommand, StatusObjectIsNamedPerUserAndInstallation)
{
  TempFolder folder;
  const std::string root = (folder / "game").string();
  std::filesystem::create_directories(root);
  const std::string name = Game::GameStatusObjectName(root, 1000);
  // Finding the prefix at position 0 means that the name starts with it; the user id is a readable
  // part of the name.
  EXPECT_EQ(name.rfind("/LauncherGameMapFile.1000.", 0), 0u) << name;
  // The search starts at index 1 to pass over the leading slash. A shared memory name may hold no
  // other, so the installation's path cannot go into it as it stands.
  EXPECT_EQ(name.find('/', 1), std::string::npos) << "one leading slash only: " << name;
  EXPECT_EQ(Game::GameStatusObjectName(root + "/", 1000), name);
  // Other spellings of one folder must give one name. There is no "bin" under this root, so the
  // name may not depend on that folder being there.
  EXPECT_EQ(Game::GameStatusObjectName(root + "/bin/..", 1000), name);
  EXPECT_NE(Game::GameStatusObjectName(root, 1001), name);
  std::filesystem::create_directories(folder / "other");
  EXPECT_NE(Game::GameStatusObjectName((folder / "other").string(), 1000), name);
}

TEST(GameCommand, StartCodesOfAnEndedGame)
{
  struct Case {
    ProcessExit exit;
    int32_t code;
  };
  // An ordinary exit keeps its code, except 127. The three crash signals share -1, while another
  // signal gives 128 plus its number, as in a shell: SIGKILL is 9, so 137. An end that could not
  // be learned is -2.
  const Case cases[] = {
      {{ProcessExit::Kind::Exited, 3}, 3},
      {{ProcessExit::Kind::Exited, 0}, 0},
      {{ProcessExit::Kind::Exited, 127}, -1},  // the loader found no library
      {{ProcessExit::Kind::Signalled, SIGSEGV}, -1},
      {{ProcessExit::Kind::Signalled, SIGBUS}, -1},
      {{ProcessExit::Kind::Signalled, SIGILL}, -1},
      {{ProcessExit::Kind::Signalled, SIGKILL}, 128 + SIGKILL},
      {{ProcessExit::Kind::Unknown, 0}, -2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Game::StartCodeOfExit(c.exit), c.code) << int(c.exit.m_kind) << " " << c.exit.m_value;
}

}  // namespace
