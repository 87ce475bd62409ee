#pragma once
// The display modes the screen offers: the XRandR modes of the default X screen's connected outputs.
// Stands for the 3-D adapter's mode list of the design (adapter 0 in 32-bit colour): X modes carry no
// colour format, every mode of a TrueColor screen is offered in the screen's depth.
//
// Main thread only: the query opens a display connection of its own but briefly replaces Xlib's
// process-wide error handler, which the toolkit's connection shares.

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

struct DisplayMode {
  uint32_t m_width = 0;
  uint32_t m_height = 0;
  friend bool operator==(const DisplayMode&, const DisplayMode&) = default;
};

// The modes of the outputs in the server's order, duplicates included; without the RandR extension the
// screen's own size. Empty when no X display can be opened (`display` empty: $DISPLAY).
std::vector<DisplayMode> QueryDisplayModes(const std::string& display = {});

}  // namespace Platform
