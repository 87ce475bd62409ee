#include "launcher/prefs/PrefsRecord.h"

#include "nstl/StrProc.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr size_t kApplyFieldCount = 11;

float ReadFloat(const std::string& text)
{
  float value = 0;
  return std::sscanf(text.c_str(), "%f", &value) == 1 ? value : 0.0f;
}

}  // namespace

PrefsRecord PrefsRecord::Defaults(int32_t screenModeIndex, bool progressive)
{
  PrefsRecord record;
  record.m_screenModeIndex = screenModeIndex;
  record.m_fullUpdates = !progressive;
  return record;
}

std::optional<PrefsRecord> PrefsRecord::FromApplyText(std::string_view text)
{
  const std::vector<std::string> fields = StrProc::Split(text, ":");
  if (fields.size() < kApplyFieldCount)
    return std::nullopt;
  PrefsRecord record;
  record.m_moveByClick = StrProc::ToBool(fields[0]);
  record.m_mute = StrProc::ToBool(fields[1]);
  record.m_fullScreen = StrProc::ToBool(fields[2]);
  record.m_quality = StrProc::ToInt(fields[3]);
  record.m_screenModeIndex = StrProc::ToInt(fields[4]);
  record.m_patchKeepSize = StrProc::ToInt(fields[5]);
  record.m_fullUpdates = StrProc::ToBool(fields[6]);
  record.m_onlyRequestedPacks = StrProc::ToBool(fields[7]);
  record.m_advanceDownloads = StrProc::ToBool(fields[8]);
  record.m_limitActive = ReadFloat(fields[9]);
  record.m_limitRun = ReadFloat(fields[10]);
  return record;
}

std::optional<int32_t> TextureMipForQuality(int32_t quality)
{
  switch (quality) {
  case 0:
    return 2;
  case 1:
  case 2:
  case 5:
  case 6:
    return 1;
  case 3:
  case 4:
    return 0;
  default:
    return std::nullopt;
  }
}
