#pragma once
// Where PlayDock serves this game installation, and how the launcher introduces itself.
//
// PlayDock's pipes are Unix sockets (SOCK_SEQPACKET) in the user's private runtime folder
// (Platform::PrivateRuntimeFolder: $XDG_RUNTIME_DIR, or /tmp/kestrel-<uid>/ without it) named like the pipes:
// "PlayDockV4_<digest>_sys", then "PlayDockV4_<digest>", where the digest is the MD5 of the game root's
// canonical absolute path (launcher/app/InstallationName.h) lower-cased by Unicode's simple case mapping (any
// script, no locale) as UTF-16LE bytes, in 32 lower-case hexadecimal digits.
//
// Any thread.

#include "launcher/playdock/PacketFraming.h"

#include <string>
#include <vector>

namespace PDInterCom {

// The candidates in the order they are tried; none without a game root or a runtime folder.
std::vector<std::string> CandidateSocketPaths(const std::string& gameRoot, const std::string& runtimeDir);

// The hello record: game id 0 and `projectId` when that is not 0; otherwise both ids from "GameId" of
// section "WS" of "PlayDock@Corvid.ini", then of "PlayDockLight.ini", in the PlayDock executable's folder:
// "<game>.<project>", or one number for both. A read counts when its project id is not 0; both ids stay 0
// when neither does.
HelloRecord MakeHelloRecord(int32_t projectId, int32_t processId, const std::string& playDockExecutable);

}  // namespace PDInterCom
