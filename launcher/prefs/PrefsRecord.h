#pragma once
// The settings the settings tab edits, in the order the page sends and receives them.
//
// Plain data: any thread.

#include <cstdint>
#include <optional>
#include <string_view>

struct PrefsRecord {
  // The quality value that asks the game to detect the quality itself.
  static constexpr int32_t kAutoDetectQuality = 6;

  bool m_moveByClick = true;
  bool m_mute = false;
  bool m_fullScreen = false;
  int32_t m_quality = kAutoDetectQuality;
  int32_t m_screenModeIndex = 0;   // index into the display-mode list
  int32_t m_patchKeepSize = 1000;  // megabytes of patch files kept; 0 none, -1 all
  bool m_fullUpdates = false;
  bool m_onlyRequestedPacks = false;
  bool m_advanceDownloads = false;
  float m_limitActive = 20.0f;  // KB/s while the game is active; -1 none, 0 paused
  float m_limitRun = 100.0f;    // KB/s while the game runs; -1 none, 0 paused

  friend bool operator==(const PrefsRecord&, const PrefsRecord&) = default;

  // The record "reset" restores: full updates unless downloads are progressive.
  static PrefsRecord Defaults(int32_t screenModeIndex, bool progressive);

  // The page's apply text: eleven fields separated by ':' in the record's order; flags as boolean text,
  // numbers as "%i" and floats as "%f", a field that does not parse reading as false or 0. Empty when
  // there are fewer than eleven fields (the page always sends eleven: a shorter text is not a record).
  static std::optional<PrefsRecord> FromApplyText(std::string_view text);
};

// The game's texture mip level that goes with a quality (0 gives 2; 1, 2, 5 and 6 give 1; 3 and 4 give 0);
// empty for other qualities, which leave the level as it is.
std::optional<int32_t> TextureMipForQuality(int32_t quality);
