#pragma once
// Process-wide flags of the checks: set by page commands on the main thread, read when a check starts
// (the minimum-check flag) or by the check workers between files (the two stop flags). The progressive-
// download flag they also read is DownloadFlags::ProgressiveDownload.

#include <atomic>

namespace CheckFlags {

// The next full check is a minimum check (command 502 sets it, 501 and 500 clear it). Main thread only.
bool& MinimumCheck();

// Set by the exit command; the full check's workers stop at the next file. Cleared when a full check starts.
std::atomic<bool>& FullCheckStop();

// Set by the exit command and when an attribute-check thread is released; cleared when one is created.
std::atomic<bool>& CheckAttributesStop();

}  // namespace CheckFlags
