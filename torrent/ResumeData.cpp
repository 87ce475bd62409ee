/*
 * Converts a torrent's resume data to bytes and back, and on reading merges the stored state into
 * parameters the caller has already filled.
 */
#include "torrent/ResumeData.h"

#include "basic/Report.h"
#include "io/AtomicFile.h"

#include <libtorrent/read_resume_data.hpp>
#include <libtorrent/write_resume_data.hpp>

#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace BitTorrent {
namespace fs = std::filesystem;

std::vector<char> EncodeResumeData(const lt::add_torrent_params& resumeData)
{
  return lt::write_resume_data_buf(resumeData);
}

bool WriteResumeFile(const fs::path& file, const std::vector<char>& encoded)
{
  if (!IO::ReplaceFileAtomically(file, std::string_view(encoded.data(), encoded.size()))) {
    KR_REPORT("Can't write %s", file.c_str());
    return false;
  }
  return true;
}

bool ApplyResumeFile(const fs::path& file, lt::add_torrent_params& params)
{
  std::ifstream in(file, std::ios::binary);
  // A missing file returns without a report, unlike one that fails the checks below.
  if (!in)
    return false;
  const std::vector<char> buffer{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  lt::error_code error;
  lt::add_torrent_params resumed = lt::read_resume_data(buffer, error);
  // The null test must come before the hash comparison, which reads through params.ti.
  if (error || !params.ti || resumed.info_hashes != params.ti->info_hashes()) {
    KR_REPORT("Ignoring resume data %s", file.c_str());
    return false;
  }
  // The assignment below replaces params whole: any field not copied here takes the file's value.
  // Until then params is untouched, so a false return leaves the caller's values intact.
  resumed.ti = params.ti;
  resumed.save_path = params.save_path;
  resumed.storage_mode = params.storage_mode;
  resumed.flags = params.flags;
  params = std::move(resumed);
  return true;
}

}  // namespace BitTorrent
