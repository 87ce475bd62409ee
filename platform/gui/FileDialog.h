#pragma once
// The system's open-file dialog, modal over the application's active window.
//
// Main thread only.

#include <optional>
#include <string>

namespace Platform {

struct OpenFileRequest {
  std::string m_title;
  // The filter's description as the user sees it, and the file names it lets through ("DudeVuvodud.exe").
  std::string m_filterName;
  std::string m_filterPattern;
};

// The existing file the user chose (an absolute path); none when the dialog was cancelled or there is no
// display.
std::optional<std::string> ChooseExistingFile(const OpenFileRequest& request);

}  // namespace Platform
