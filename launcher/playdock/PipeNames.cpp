/*
 * Derives the socket paths to try for a game root and fills the hello record sent to PlayDock. The
 * paths depend on a digest of the canonical root, so the bytes hashed here must match exactly
 * those PlayDock hashes. The ids come from the caller or, failing that, from settings files beside
 * the PlayDock executable.
 */
#include "launcher/playdock/PipeNames.h"

#include "crypto/Md5.h"
#include "launcher/app/InstallationName.h"
#include "launcher/playdock/IniFile.h"
#include "nstl/StrProc.h"

#include <cstdio>
#include <filesystem>
#include <glib.h>

namespace PDInterCom {
namespace fs = std::filesystem;
namespace {

std::string RootDigest(const std::string& gameRoot)
{
  const std::string text = CanonicalGameRoot(gameRoot);
  std::wstring wide;
  // Text that does not convert as UTF-8 is converted by AnsiToWide instead, so such a path still
  // gets a digest.
  if (!StrProc::Utf8ToWide(text, &wide))
    wide = StrProc::AnsiToWide(text);
  std::string bytes;
  for (wchar_t c : wide) {
    // UTF-16LE of the lower-cased text; characters beyond the basic plane go as surrogate pairs. GLib's
    // lower-casing knows every script and no locale: the "C" locale's towlower leaves all but ASCII alone.
    uint32_t unit = uint32_t(g_unichar_tolower(gunichar(c)));
    auto put = [&bytes](uint32_t u) {
      bytes += char(u & 0xFF);
      bytes += char((u >> 8) & 0xFF);
    };
    // U+1F600 less 0x10000 is 0xF600: the top ten bits give D83D and the low ten DE00, stored as
    // 3D D8 00 DE.
    if (unit >= 0x10000) {
      unit -= 0x10000;
      put(0xD800 + (unit >> 10));
      put(0xDC00 + (unit & 0x3FF));
    } else {
      put(unit);
    }
  }
  Crypto::Md5Digest digest = Crypto::ComputeMd5({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  return StrProc::HexEncode(digest.data(), digest.size());
}

// "<game>.<project>" or one number for both; {0, 0} when it does not parse.
std::pair<int32_t, int32_t> ParseGameId(const std::string& value)
{
  int game = 0;
  int project = 0;
  if (value.find('.') != std::string::npos) {
    if (std::sscanf(value.c_str(), "%d.%d", &game, &project) != 2)
      return {0, 0};
    return {game, project};
  }
  if (std::sscanf(value.c_str(), "%d", &game) != 1)
    return {0, 0};
  return {game, game};
}

}  // namespace

std::vector<std::string> CandidateSocketPaths(const std::string& gameRoot, const std::string& runtimeDir)
{
  if (gameRoot.empty() || runtimeDir.empty())
    return {};
  const std::string base = (fs::path(runtimeDir) / ("PlayDockV4_" + RootDigest(gameRoot))).string();
  // The order matters: the "_sys" path is the first candidate.
  return {base + "_sys", base};
}

HelloRecord MakeHelloRecord(int32_t projectId, int32_t processId, const std::string& playDockExecutable)
{
  HelloRecord hello;
  hello.m_processId = processId;
  hello.m_projectId = projectId;
  if (projectId != 0)
    return hello;
  const fs::path folder = fs::path(playDockExecutable).parent_path();
  for (const char* file : {"PlayDock@Corvid.ini", "PlayDockLight.ini"}) {
    std::optional<std::string> value = ReadIniValue((folder / file).string(), "WS", "GameId");
    if (!value)
      continue;
    auto [game, project] = ParseGameId(*value);
    // A value that does not parse also arrives here with project 0, so it falls through to the
    // next file just as a missing one does.
    if (project != 0) {
      hello.m_gameId = game;
      hello.m_projectId = project;
      return hello;
    }
  }
  return hello;
}

}  // namespace PDInterCom
