// The launch token as the game checks it: only the key's holder makes one, for this machine, for a while.
#include "launcher/game/LaunchToken.h"

#include <gtest/gtest.h>

namespace {

constexpr char kKey[] = "shared launch key";
constexpr char kMachine[] = "0123456789abcdef0123456789abcdef";
// Ten digits long, which the checks below count on: the time takes positions 0 to 9 of a token and
// the dot stands at position 10.
constexpr int64_t kNow = 1800000000;

TEST(LaunchToken, AFreshTokenPassesTheGamesCheck)
{
  std::optional<std::string> token = Game::MakeLaunchToken(kKey, kMachine, kNow);
  ASSERT_TRUE(token);
  EXPECT_EQ(token->rfind("1800000000.", 0), 0u) << *token;
  // Ten digits and the dot make 11, and the 32 bytes of a SHA-256 MAC written in hex make 64.
  EXPECT_EQ(token->size(), 11u + 64u);
  EXPECT_TRUE(Game::CheckLaunchToken(*token, kKey, kMachine, kNow + 5));
}

// The vector of the game developers' documentation, computed outside this code:
//   printf '%s' '0123456789abcdef0123456789abcdef|1800000000' | openssl dgst -sha256 -hmac 'shared launch key'
TEST(LaunchToken, MatchesTheDocumentedVector)
{
  constexpr char kVector[] = "1800000000.a205ae96b6c09ac0529ea4612f389dcc8bbf1229e63af08c70b3c192d4620d28";
  EXPECT_EQ(Game::MakeLaunchToken(kKey, kMachine, kNow), std::optional<std::string>(kVector));
  EXPECT_TRUE(Game::CheckLaunchToken(kVector, kKey, kMachine, kNow));
}

TEST(LaunchToken, NoKeyOrMachineIdMakesNoToken)
{
  EXPECT_FALSE(Game::MakeLaunchToken("", kMachine, kNow));
  EXPECT_FALSE(Game::MakeLaunchToken(kKey, "", kNow));
}

TEST(LaunchToken, TheCheckRejectsWhatTheLauncherDidNotMakeHereAndNow)
{
  const std::string token = *Game::MakeLaunchToken(kKey, kMachine, kNow);
  std::string flipped = token;
  // The replacement differs from whatever digit stood there: '0' turns into '1' and any other into
  // '0'. The token keeps its length and form, so only the MAC is wrong.
  flipped.back() = flipped.back() == '0' ? '1' : '0';
  struct Case {
    const char* why;
    std::string token;
    std::string key;
    std::string machine;
    int64_t now;
  };
  // Each row departs in one respect from the token that passes. The two age rows lie one second
  // beyond the limit on either side. "time changed" joins a new time to the old MAC, since
  // substr(10) begins at the dot, and "no dot" leaves out just that character.
  const Case cases[] = {
      {"another key", token, "other key", kMachine, kNow},
      {"another machine", token, kKey, "fedcba9876543210fedcba9876543210", kNow},
      {"too old", token, kKey, kMachine, kNow + Game::kLaunchTokenMaxAgeSeconds + 1},
      {"from the future", token, kKey, kMachine, kNow - Game::kLaunchTokenMaxAgeSeconds - 1},
      {"changed MAC", flipped, kKey, kMachine, kNow},
      {"time changed", "1800000001" + token.substr(10), kKey, kMachine, kNow},
      {"no dot", token.substr(0, 10) + token.substr(11), kKey, kMachine, kNow},
      {"negative time", "-" + token, kKey, kMachine, kNow},
      {"empty", "", kKey, kMachine, kNow},
      {"no key to check with", token, "", kMachine, kNow},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(Game::CheckLaunchToken(c.token, c.key, c.machine, c.now)) << c.why;
}

}  // namespace
