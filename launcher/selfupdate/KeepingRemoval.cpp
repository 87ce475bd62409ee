#include "launcher/selfupdate/KeepingRemoval.h"

#include "basic/Report.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

namespace SelfUpdate {
namespace fs = std::filesystem;
namespace {

std::string Lower(std::string text)
{
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

bool Contains(const std::string& text, const char* part)
{
  return text.find(part) != std::string::npos;
}

class KeepingWalk {
public:
  explicit KeepingWalk(fs::path runningFolder) : m_runningFolder(std::move(runningFolder)) {}

  // Whether the entry `path` (whose parent folder is named `parentName`) was kept, wholly or in part.
  bool Walk(const fs::path& path, const std::string& parentName)
  {
    if (IsKept(path, path.filename().string(), parentName))
      return true;
    return WalkContents(path);
  }

  // The rules judge the entries below the folder given; the folder itself goes once nothing inside is kept.
  bool WalkContents(const fs::path& path)
  {
    const std::string name = path.filename().string();
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error)
      return error == std::errc::no_such_file_or_directory ? false : Fail(path, error);
    bool keptInside = false;
    if (fs::is_directory(status)) {
      fs::directory_iterator entries(path, error);
      if (error)
        return Fail(path, error);
      for (const fs::directory_entry& entry : entries)
        keptInside = Walk(entry.path(), name) || keptInside;
    }
    if (!keptInside)
      Delete(path);
    return keptInside;
  }

  bool Succeeded() const { return !m_failed; }

private:
  bool IsKept(const fs::path& path, const std::string& name, const std::string& parentName) const
  {
    if (Contains(Lower(name), "personal") || (Contains(name, "mods") && Contains(parentName, "data")))
      return true;
    std::error_code error;
    return fs::equivalent(path, m_runningFolder, error);
  }

  void Delete(const fs::path& path)
  {
    if (m_failed)
      return;
    std::error_code error;
    fs::remove(path, error);
    if (error)
      Fail(path, error);
  }

  // Records the first failure; whatever follows is walked without being deleted. Answers "nothing kept".
  bool Fail(const fs::path& path, const std::error_code& error)
  {
    KR_REPORT("Can't delete %s: %s", path.c_str(), error.message().c_str());
    m_failed = true;
    return false;
  }

  fs::path m_runningFolder;
  bool m_failed = false;
};

}  // namespace

bool RemoveKeeping(const fs::path& path, const fs::path& runningFolder)
{
  KeepingWalk walk(runningFolder);
  const fs::path normal = path.lexically_normal();
  // A path ending in a separator names its folder.
  walk.WalkContents(normal.has_filename() ? normal : normal.parent_path());
  return walk.Succeeded();
}

}  // namespace SelfUpdate
