#pragma once
// The page archive built into Launcher.exe: a zip of resources/archive/ (the pages, scripts, styles and
// images, with a folder per language), packed at build time with stored members.
//
// Any thread: the bytes are constant.

#include <string_view>

namespace Resources {

std::string_view PageArchive();

}  // namespace Resources
