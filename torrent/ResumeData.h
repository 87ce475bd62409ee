#pragma once
// Fast-resume files: the library's resume data of one torrent, written when the session stops and read
// back when the torrent is added again, so that finished pieces are neither checked nor fetched again.

#include <libtorrent/add_torrent_params.hpp>

#include <filesystem>
#include <vector>

namespace BitTorrent {

// The resume data in the file's form. The session's thread encodes it (the data refers to the library's
// torrent), another may write it.
std::vector<char> EncodeResumeData(const lt::add_torrent_params& resumeData);

// Writes encoded resume data through a temporary file and a rename, so a crash leaves the old file or the
// new one. False when the file cannot be written. Any thread.
bool WriteResumeFile(const std::filesystem::path& file, const std::vector<char>& encoded);

// Replaces `params` (which carries the torrent) with the resume data of `file` when the file exists, is
// valid and belongs to the same torrent; keeps the torrent, the save path and the flags of `params`.
// False when no usable resume data was found.
bool ApplyResumeFile(const std::filesystem::path& file, lt::add_torrent_params& params);

}  // namespace BitTorrent
