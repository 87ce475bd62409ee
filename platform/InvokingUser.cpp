/*
 * Works out which user a root process acts for and hands processes, environments and new files
 * over to that user. InvokingUser is the base: the ownership helpers ask it again at each call and
 * do nothing without an invoker. BecomeUser and EnvironmentFor take the identity from their caller
 * instead.
 */
#include "platform/InvokingUser.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace Platform {
namespace {

constexpr char kInvokerVariable[] = "PKEXEC_UID";

std::optional<UserIdentity> LookUp(uid_t uid)
{
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
  passwd entry {};
  passwd* found = nullptr;
  // The entry's strings point into the buffer, so they are copied into the result before it goes;
  // ERANGE means they did not fit.
  while (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE)
    buffer.resize(buffer.size() * 2);
  if (!found)
    return std::nullopt;
  UserIdentity user;
  user.m_uid = uid;
  user.m_gid = entry.pw_gid;
  user.m_name = entry.pw_name;
  user.m_home = entry.pw_dir;
  int count = 16;
  user.m_groups.resize(size_t(count));
  // A failed call stores the needed count: with 20 groups the first try at 16 fails, sets 20, and
  // the second fits.
  while (getgrouplist(entry.pw_name, entry.pw_gid, user.m_groups.data(), &count) < 0)
    user.m_groups.resize(size_t(count));
  user.m_groups.resize(size_t(count));
  return user;
}

}  // namespace

std::optional<UserIdentity> InvokingUser()
{
  if (geteuid() != 0)
    return std::nullopt;
  const char* text = std::getenv(kInvokerVariable);
  if (!text || !*text)
    return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const unsigned long value = std::strtoul(text, &end, 10);
  // strtoul accepts leading blanks and signs, so the first character must be a digit; "1000x"
  // fails on its tail. The upper bound leaves out 0xFFFFFFFF, which as a uid means "leave
  // unchanged" to chown.
  if (errno != 0 || *end != '\0' || *text < '0' || *text > '9' || value == 0 || value > 0xFFFFFFFEul)
    return std::nullopt;
  if (std::optional<UserIdentity> user = LookUp(uid_t(value)))
    return user;
  // A user the database does not know is still not root: the bare ids, no supplementary groups.
  UserIdentity bare;
  bare.m_uid = uid_t(value);
  bare.m_gid = gid_t(value);
  bare.m_name = text;
  bare.m_home = "/";
  return bare;
}

uid_t WorkingUserId()
{
  const std::optional<UserIdentity> invoker = InvokingUser();
  return invoker ? invoker->m_uid : geteuid();
}

bool BecomeUser(const UserIdentity& user)
{
  // The user id goes last: without root the two group calls would be refused. A failure stops the
  // chain but keeps the steps already done.
  return setgroups(user.m_groups.size(), user.m_groups.data()) == 0 && setgid(user.m_gid) == 0 &&
         setuid(user.m_uid) == 0;
}

std::vector<std::string> EnvironmentFor(const UserIdentity& user, const std::vector<std::string>& environment)
{
  std::vector<std::string> entries;
  for (const std::string& entry : environment) {
    const std::string name = entry.substr(0, entry.find('='));
    // Whole names are compared, so "HOMEPAGE=x" stays.
    if (name != "HOME" && name != "USER" && name != "LOGNAME")
      entries.push_back(entry);
  }
  entries.push_back("HOME=" + user.m_home);
  entries.push_back("USER=" + user.m_name);
  entries.push_back("LOGNAME=" + user.m_name);
  return entries;
}

bool GiveToInvokingUser(const std::string& path)
{
  const std::optional<UserIdentity> invoker = InvokingUser();
  if (!invoker)
    return true;
  struct stat folder {};
  const std::string parent = std::filesystem::path(path).parent_path().string();
  // A bare file name has an empty parent, which means the current folder.
  if (lstat(parent.empty() ? "." : parent.c_str(), &folder) != 0 || folder.st_uid != invoker->m_uid)
    return true;
  return lchown(path.c_str(), invoker->m_uid, invoker->m_gid) == 0;
}

bool CreateFoldersForInvokingUser(const std::string& folder, int mode)
{
  namespace fs = std::filesystem;
  // The missing ones, outermost first, so that each one's parent already belongs to the user when it is given.
  std::vector<fs::path> missing;
  std::error_code error;
  for (fs::path part = fs::path(folder).lexically_normal(); !part.empty() && !fs::exists(part, error);
       part = part.parent_path()) {
    missing.insert(missing.begin(), part);
    // The root is its own parent, so without this stop the walk would never end; a relative path
    // ends at the empty path.
    if (part == part.parent_path())
      break;
  }
  for (const fs::path& part : missing) {
    // EEXIST is accepted because another process may make the folder between the check and this
    // call.
    if (mkdir(part.c_str(), mode_t(mode)) != 0 && errno != EEXIST)
      return false;
    GiveToInvokingUser(part.string());
  }
  return true;
}

}  // namespace Platform
