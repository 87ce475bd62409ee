#pragma once
// The user this process works for. A launcher restarted through pkexec (the game folder is not writable by
// the player) runs as root, but on behalf of the player who asked: pkexec leaves that user's id in
// PKEXEC_UID. Whatever such a launcher starts for the player (the game, its helpers) runs as that user, not as
// root, and whatever it writes in that user's folders becomes that user's, so that the player's own launcher
// can later change it. Without root, or without PKEXEC_UID, the process works for its own user and there is
// nothing to hand over.
//
// Any thread: read from the environment and the user database at each call.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace Platform {

struct UserIdentity {
  uid_t m_uid = 0;
  gid_t m_gid = 0;            // the primary group
  std::vector<gid_t> m_groups;  // the supplementary groups, the primary one among them
  std::string m_name;
  std::string m_home;
};

// The user who asked for this root process, when it runs as root with PKEXEC_UID naming a user other than
// root (one the user database does not know gets its bare ids: group = user id, no supplementary groups,
// home "/"); none otherwise.
std::optional<UserIdentity> InvokingUser();
// The user id this process works for: the invoking user's, or else its own effective one.
uid_t WorkingUserId();

// Makes the calling process `user` for good: its supplementary groups, its group, its user id, in that order
// (only root can). Only async-signal-safe calls: for a child between fork and exec. False when a step failed.
bool BecomeUser(const UserIdentity& user);
// `environment` ("NAME=value" entries) with `user`'s HOME, USER and LOGNAME instead of this process's.
std::vector<std::string> EnvironmentFor(const UserIdentity& user, const std::vector<std::string>& environment);

// Gives `path`, which this process just created, to the invoking user when there is one and the folder
// holding `path` belongs to that user (a file in a folder of root's or of a third user stays as it is).
// Symbolic links are not followed. True when there was nothing to do or it was done.
bool GiveToInvokingUser(const std::string& path);
// Creates `folder` and its missing parents (mode `mode`), each new one given to the invoking user as above.
// False when it could not be created.
bool CreateFoldersForInvokingUser(const std::string& folder, int mode);

}  // namespace Platform
