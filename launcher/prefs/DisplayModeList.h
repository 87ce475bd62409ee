#pragma once
// The display modes the settings tab offers: the screen's modes of at least 800x600 in either orientation,
// one per size, largest first (width * 10000 + height, descending). Entries are addressed by index; the
// page shows the "WxH" text and a saved resolution matches either orientation.
//
// Main thread only (the process-wide list is built on first use).

#include "platform/gui/DisplayModes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct DisplayModeEntry {
  int32_t m_index = 0;
  std::string m_text;         // "WxH"
  std::string m_swappedText;  // "HxW"
  friend bool operator==(const DisplayModeEntry&, const DisplayModeEntry&) = default;
};

class DisplayModeList {
public:
  DisplayModeList() = default;
  // Filters, de-duplicates and sorts the modes as the settings tab shows them.
  explicit DisplayModeList(const std::vector<Platform::DisplayMode>& modes);

  // The screen's list, asked once per process.
  static const DisplayModeList& OfThisProcess();

  bool IsEmpty() const { return m_entries.empty(); }
  const std::vector<DisplayModeEntry>& GetEntries() const { return m_entries; }

  // The index of the entry whose text in either orientation equals `resolution`; 0 when none does.
  int32_t IndexOf(std::string_view resolution) const;
  // The "WxH" text of the entry at `index`; an index outside the list takes the last entry. Empty when
  // the list is.
  std::string TextAt(int32_t index) const;

private:
  std::vector<DisplayModeEntry> m_entries;
};
