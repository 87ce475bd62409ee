#pragma once
// How the launcher tells one installation from another in names that live outside the game folder (the
// single-instance socket, the game's status object, PlayDock's sockets and start argument): the game root's
// canonical absolute path, with symbolic links and "." / ".." resolved and no trailing slash, so that every
// spelling of one folder gives one name.
//
// Any thread.

#include <string>

// The canonical absolute form of `gameRoot` (parts that do not exist yet are kept as written).
std::string CanonicalGameRoot(const std::string& gameRoot);
// The first 16 lower-case hexadecimal digits of the MD5 of CanonicalGameRoot(`gameRoot`) (UTF-8 bytes).
std::string InstallationDigest(const std::string& gameRoot);
