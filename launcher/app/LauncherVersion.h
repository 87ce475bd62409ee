#pragma once
// The launcher's own version: what it holds against the patch server's "launcherVersion" (a launcher whose
// version differs from the server's updates itself). The build sets it (KR_LAUNCHER_VERSION) and the program
// file carries it as a stamp, "KestrelLauncherVersion=<version>", which krtool release-launcher reads from
// the build it publishes: the version a server announces is then always the one its launcher reports.
//
// Any thread.

#include <string_view>

// The stamp's text before the version.
#define KR_LAUNCHER_VERSION_STAMP_PREFIX "KestrelLauncherVersion="

namespace LauncherVersion {

inline constexpr std::string_view kStampPrefix = KR_LAUNCHER_VERSION_STAMP_PREFIX;

// Whether `c` may stand in a version: letters, digits and ". _ + -". The stamp's version ends at the first
// other byte.
constexpr bool IsVersionCharacter(char c)
{
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '_' ||
         c == '+' || c == '-';
}

// This build's version; never empty.
std::string_view OfThisBuild();

}  // namespace LauncherVersion
