#pragma once
// The shared format buffer: one process-wide 64 KB buffer behind quick formatting and joining. Every
// returned pointer points into that buffer and is valid until the next call of any function here.
//
// Main thread only: the buffer is not safe for concurrent use. Arguments may point into the buffer itself.

namespace StrFmt {

// Longest text the buffer holds; longer results are cut.
constexpr unsigned kMaxLength = 65535;

// printf into the buffer.
const char* Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Copies `text` into the buffer.
const char* Copy(const char* text);
// Empties the buffer; returns it.
const char* Clear();
// Joins two strings, or two strings with `separator` between them. When the joined length plus the
// terminator would exceed kMaxLength, reports "StrCpy2: too long strings!" and keeps what fits.
const char* StrCpy2(const char* first, const char* second);
const char* StrCpy2(const char* first, const char* second, char separator);

}  // namespace StrFmt
