#include "launcher/game/LaunchToken.h"

#include "crypto/Hmac.h"
#include "nstl/StrProc.h"

#include <charconv>
#include <fstream>

namespace Game {
namespace {

std::string MacText(std::string_view key, std::string_view machineId, std::string_view seconds)
{
  std::string message(machineId);
  message += '|';
  message += seconds;
  Crypto::HmacSha256Digest mac = Crypto::HmacSha256(key, message);
  return StrProc::HexEncode(mac.data(), mac.size());
}

bool SameInConstantTime(std::string_view a, std::string_view b)
{
  if (a.size() != b.size())
    return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < a.size(); ++i)
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace

std::optional<std::string> MakeLaunchToken(std::string_view key, std::string_view machineId, int64_t unixSeconds)
{
  if (key.empty() || machineId.empty())
    return std::nullopt;
  const std::string seconds = std::to_string(unixSeconds);
  return seconds + "." + MacText(key, machineId, seconds);
}

bool CheckLaunchToken(std::string_view token, std::string_view key, std::string_view machineId, int64_t nowSeconds)
{
  if (key.empty() || machineId.empty())
    return false;
  const size_t dot = token.find('.');
  if (dot == std::string_view::npos || dot == 0)
    return false;
  const std::string_view seconds = token.substr(0, dot);
  int64_t made = 0;
  auto [end, error] = std::from_chars(seconds.data(), seconds.data() + seconds.size(), made);
  if (error != std::errc() || end != seconds.data() + seconds.size() || seconds[0] == '-')
    return false;
  if (made > nowSeconds + kLaunchTokenMaxAgeSeconds || nowSeconds - made > kLaunchTokenMaxAgeSeconds)
    return false;
  return SameInConstantTime(token.substr(dot + 1), MacText(key, machineId, seconds));
}

std::string ReadMachineId()
{
  std::ifstream file("/etc/machine-id");
  std::string line;
  std::getline(file, line);
  return StrProc::Trim(line);
}

}  // namespace Game
