#pragma once
// The launch token: text on the game's command line that tells the game this launcher started it. It is
// "<seconds>.<mac>": the Unix time of the start in decimal, a dot, and the HMAC-SHA-256 of
// "<machine id>|<seconds>" under the launch key, as 64 lower-case hexadecimal digits. The machine id is the
// first line of /etc/machine-id. The key is the launcher setting `gameLaunchKey` (Profiles/Launcher.cfg),
// which the game reads from the same file; without a key no token is made. A program without the key
// cannot make a token, and a token is worth nothing on another machine or after `kMaxAgeSeconds`.
//
// Pure functions but ReadMachineId: any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Game {

// How old a token the game accepts, in seconds; the game's start is watched for about as long.
constexpr int64_t kLaunchTokenMaxAgeSeconds = 120;

// The token; nothing when the key or the machine id is empty.
std::optional<std::string> MakeLaunchToken(std::string_view key, std::string_view machineId, int64_t unixSeconds);

// The check the game makes: the token is well formed, its time is at most kLaunchTokenMaxAgeSeconds before
// `nowSeconds` (and not more than that after it: clocks differ little on one machine), and its MAC matches
// (compared in constant time).
bool CheckLaunchToken(std::string_view token, std::string_view key, std::string_view machineId, int64_t nowSeconds);

// The first line of /etc/machine-id; empty when it cannot be read.
std::string ReadMachineId();

}  // namespace Game
