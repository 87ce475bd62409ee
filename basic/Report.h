#pragma once
// The diagnostic convention of the whole tree: a consistency check prints
// "<source name>:<line>\t<text>\n" on standard output and execution goes on.
// Nothing is raised and nothing is shown to the user.
//
// Thread-safe: each report is written with one call.

namespace Basic {

// `file` is __FILE__; the folder and the extension are dropped when printing.
// `format` is a printf format; pass "%s" and the text for text that may hold '%'.
void Report(const char* file, unsigned line, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The source name as reports print it: "io/Streams.cpp" -> "Streams".
const char* ReportSourceName(const char* file, char* buffer, unsigned bufferSize);

}  // namespace Basic

// Reports a diagnostic line for the current source file and line.
#define KR_REPORT(...) ::Basic::Report(__FILE__, __LINE__, __VA_ARGS__)

// Reports `text` when `condition` does not hold; evaluates to the condition.
#define KR_CHECK(condition, text) ((condition) ? true : (KR_REPORT("%s", text), false))

// Extra assertions for developer builds (-DKR_DEVELOPER=ON); nothing otherwise.
#ifdef KR_DEVELOPER
#define KR_DEV_CHECK(condition, text) KR_CHECK(condition, text)
#else
#define KR_DEV_CHECK(condition, text) ((void)0)
#endif
