#include "launcher/prefs/DisplayModeList.h"

#include "nstl/StrProc.h"

#include <algorithm>

namespace {

bool IsLargeEnough(const Platform::DisplayMode& mode)
{
  return (mode.m_width > 799 && mode.m_height > 599) || (mode.m_width > 599 && mode.m_height > 799);
}

uint64_t SortKey(const Platform::DisplayMode& mode)
{
  return uint64_t(mode.m_width) * 10000 + mode.m_height;
}

}  // namespace

DisplayModeList::DisplayModeList(const std::vector<Platform::DisplayMode>& modes)
{
  std::vector<Platform::DisplayMode> kept;
  for (const Platform::DisplayMode& mode : modes) {
    if (IsLargeEnough(mode) && std::find(kept.begin(), kept.end(), mode) == kept.end())
      kept.push_back(mode);
  }
  std::stable_sort(kept.begin(), kept.end(),
                   [](const Platform::DisplayMode& a, const Platform::DisplayMode& b) {
                     return SortKey(a) > SortKey(b);
                   });
  for (const Platform::DisplayMode& mode : kept) {
    m_entries.push_back({int32_t(m_entries.size()), StrProc::Format("%ux%u", mode.m_width, mode.m_height),
                         StrProc::Format("%ux%u", mode.m_height, mode.m_width)});
  }
}

const DisplayModeList& DisplayModeList::OfThisProcess()
{
  static const DisplayModeList list(Platform::QueryDisplayModes());
  return list;
}

int32_t DisplayModeList::IndexOf(std::string_view resolution) const
{
  for (const DisplayModeEntry& entry : m_entries) {
    if (entry.m_text == resolution || entry.m_swappedText == resolution)
      return entry.m_index;
  }
  return 0;
}

std::string DisplayModeList::TextAt(int32_t index) const
{
  if (m_entries.empty())
    return {};
  if (index < 0 || size_t(index) >= m_entries.size())
    return m_entries.back().m_text;
  return m_entries[size_t(index)].m_text;
}
