#pragma once
// The named log files of the process, kept under "../Personal/Logs/" relative to the working directory
// (the launcher runs from bin/, so they land in <game root>/Personal/Logs/).
//
// Threads: OpenLog may be called from any thread (the table of open logs is guarded). The returned stream is
// shared by every caller of the same name; callers writing one log from several threads serialise their
// own writes.

#include <ostream>
#include <string_view>

// The stream of the log `name`, after the current local time in the form "Wed Jan 02 02:03:55 1980\n"
// followed by ": " has been written to it; the caller writes its text and ends the line. The file is
// created (truncated) on the first call of the process for that name and stays open until the process
// ends. Text is written as UTF-8. Null when the file cannot be opened.
std::wostream* OpenLog(std::wstring_view name);
