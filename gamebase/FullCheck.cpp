#include "gamebase/FullCheck.h"

#include "gamebase/CRCChecker.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <system_error>

#include <tbb/blocked_range.h>
#include <tbb/concurrent_vector.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

namespace Game {
namespace {

struct WorkItem {
  Content* m_record;
  const std::string* m_folderName;
};

constexpr uint64_t kBucketLimits[] = {4194304, 16777216, 67108864, 134217728};
constexpr size_t kBucketCount = std::size(kBucketLimits) + 1;

size_t BucketOf(uint64_t size)
{
  size_t bucket = 0;
  while (bucket < std::size(kBucketLimits) && size >= kBucketLimits[bucket])
    ++bucket;
  return bucket;
}

// The comparable form of a root-relative path: '/' separators, lower-case.
std::string ComparablePath(std::string path)
{
  std::replace(path.begin(), path.end(), '\\', '/');
  std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return path;
}

std::string RipPath(const std::string& folderName, const std::string& fileName)
{
  std::string path = folderName + fileName;
  if (!path.empty() && (path.front() == '/' || path.front() == '\\'))
    path.erase(0, 1);
  return path;
}

}  // namespace

FullCheckOutcome FullCheck::Run(IGameVersion& version, const FullCheckSettings& settings, const StopTest& stop,
                                const Progress& progress)
{
  // Distribute the records into the size buckets.
  std::vector<WorkItem> all;
  for (const Strong<GameFolder>& folder : version.GetFolders())
    for (const Strong<Content>& record : folder->m_contents)
      all.push_back({record.Get(), &folder->m_name});
  tbb::concurrent_vector<WorkItem> buckets[kBucketCount];
  tbb::parallel_for(tbb::blocked_range<size_t>(0, all.size()), [&](const tbb::blocked_range<size_t>& range) {
    for (size_t i = range.begin(); i != range.end(); ++i) {
      std::error_code error;
      const std::string path = settings.m_root + *all[i].m_folderName + all[i].m_record->m_name;
      uint64_t size = std::filesystem::file_size(path, error);
      buckets[BucketOf(error ? 0 : size)].push_back(all[i]);
    }
  });

  const uint32_t fileCount = version.GetFileCount();
  std::atomic<uint32_t> processed = 0;
  std::atomic<bool> systemCrash = false;
  tbb::concurrent_vector<RipFile> failures;
  // A format-5 checker could be shared; a format-4 one reads through one buffer, so each worker has its own.
  tbb::enumerable_thread_specific<Strong<ICRCChecker>> checkers(
      [] { return CreateCRCChecker(GameVersionFormat, kCheckerBufferSize); });

  auto checkOne = [&](const WorkItem& item) {
    if (stop())
      return;
    Content& record = *item.m_record;
    if (!settings.m_markedOnly || (record.m_flags & Content::kMarked)) {
      record.m_flags |= Content::kFullHash;
      const int32_t code = checkers.local()->CheckFile(settings.m_root + *item.m_folderName, record);
      if (code != CheckOk) {
        const std::string path = RipPath(*item.m_folderName, record.m_name);
        failures.push_back({path, record.m_size, code});
        if (!systemCrash.load()) {
          const std::string comparable = ComparablePath(path);
          if (std::find(settings.m_modules.begin(), settings.m_modules.end(), comparable) != settings.m_modules.end())
            systemCrash = true;
        }
      }
    }
    const uint32_t done = ++processed;
    progress(uint32_t(uint64_t(done) * 100 / fileCount));
  };
  for (tbb::concurrent_vector<WorkItem>& bucket : buckets) {
    tbb::parallel_for(tbb::blocked_range<size_t>(0, bucket.size(), 1), [&](const tbb::blocked_range<size_t>& range) {
      for (size_t i = range.begin(); i != range.end(); ++i)
        checkOne(bucket[i]);
    });
  }

  FullCheckOutcome outcome;
  outcome.m_rip = MakeStrong<Rip>();
  outcome.m_rip->m_files.assign(failures.begin(), failures.end());
  outcome.m_rip->m_systemCrash = systemCrash;
  outcome.m_allProcessed = processed == fileCount;
  return outcome;
}

}  // namespace Game
