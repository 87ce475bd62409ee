#include "io/Logs.h"

#include "platform/InvokingUser.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <locale>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace {

const char* const kLogFolder = "../Personal/Logs/";

// One open log file. Linux has no share modes: other processes may read (or write) it meanwhile, as the
// Windows file was opened shared for reading and writing.
class StreamHelper {
public:
  explicit StreamHelper(const std::filesystem::path& path)
  {
    m_stream.imbue(Utf8Locale());
    m_stream.open(path, std::ios::out | std::ios::trunc);
  }
  bool IsOpen() const { return m_stream.is_open(); }
  std::wostream& Stream() { return m_stream; }

private:
  static std::locale Utf8Locale()
  {
    try {
      return std::locale(std::locale::classic(), "C.UTF-8", std::locale::ctype);
    } catch (const std::runtime_error&) {
      return std::locale::classic();
    }
  }

  std::wofstream m_stream;
};

// The local time as the C runtime's ctime writes it, in English whatever the process locale is:
// "Wed Jan 02 02:03:55 1980\n".
std::wstring CtimeStamp()
{
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %d\n", kDays[local.tm_wday], kMonths[local.tm_mon],
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, local.tm_year + 1900);
  return std::wstring(text, text + std::char_traits<char>::length(text));
}

}  // namespace

std::wostream* OpenLog(std::wstring_view name)
{
  static std::mutex s_lock;
  static std::map<std::wstring, std::unique_ptr<StreamHelper>, std::less<>> s_logs;

  std::lock_guard<std::mutex> guard(s_lock);
  auto found = s_logs.find(name);
  if (found == s_logs.end()) {
    // A launcher elevated on behalf of a player leaves the logs in the player's folders to the player.
    Platform::CreateFoldersForInvokingUser(kLogFolder, 0755);
    const std::filesystem::path path = std::filesystem::path(kLogFolder) / std::wstring(name);
    auto helper = std::make_unique<StreamHelper>(path);
    if (!helper->IsOpen())
      return nullptr;
    Platform::GiveToInvokingUser(path.string());
    found = s_logs.emplace(std::wstring(name), std::move(helper)).first;
  }
  std::wostream& stream = found->second->Stream();
  stream << CtimeStamp() << L": ";
  return &stream;
}
