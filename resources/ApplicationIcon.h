#pragma once
// The launcher's application icon built into Launcher.exe: a PNG of 64 x 64 pixels
// (resources/icons/Launcher.png), for the window's icons.
//
// Any thread: the bytes are constant.

#include <string_view>

namespace Resources {

std::string_view ApplicationIcon();

}  // namespace Resources
