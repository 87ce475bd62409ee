#pragma once
// Process-wide download flags set by the settings tab's load and apply, read by the download, check and
// game flows.
//
// Main thread only.

namespace DownloadFlags {

// The page's progressive-download flag of the last settings load: the game may be played before every
// pack is downloaded.
bool& ProgressiveDownload();
// Only the packs the game requested are downloaded (meaningful only with progressive download).
bool& OnlyRequestedPacks();

}  // namespace DownloadFlags
