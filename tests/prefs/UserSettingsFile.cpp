/*
 * Writes a test's settings lines to a temporary file, loads them into the registry and rereads the
 * file from disk on request, so that a test can tell a saved value from one held in memory.
 */
#include "tests/prefs/UserSettingsFile.h"

#include "config/ConfigKeys.h"
#include "config/GlobalRegistrator.h"
#include "nstl/StrProc.h"

#include <gtest/gtest.h>

#include <algorithm>

// The class declares m_folder before m_path, so the folder exists when this initializer writes
// into it.
UserSettingsFile::UserSettingsFile(std::string_view lines) : m_path(m_folder.WriteFile("Global.cfg", lines))
{
  EXPECT_TRUE(Config::UserSettings().Load(m_path.string())) << "the settings lines of the test do not all apply";
}

std::vector<std::string> UserSettingsFile::Lines() const
{
  std::vector<std::string> lines;
  for (const std::string& line : StrProc::Split(StrProc::StripUtf8Bom(ReadWholeFile(m_path)), "\n")) {
    std::string trimmed = StrProc::Trim(line);
    if (!trimmed.empty())
      lines.push_back(trimmed);
  }
  return lines;
}

// Compares whole trimmed lines; a key without its value does not match.
bool UserSettingsFile::HasLine(std::string_view line) const
{
  const std::vector<std::string> lines = Lines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

GlobalValue Setting(const std::string& name)
{
  return GlobalRegistrator::Instance().GetValue(name);
}
