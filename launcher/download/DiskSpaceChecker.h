#pragma once
// The disk-space checker of a download folder: whether the user may still write a given number of bytes
// to the file system that holds it.
//
// Made and released on the main thread; IsEnough may be asked from any thread (a worker that holds the
// checker for its whole run), since it only asks the file system.

#include "basic/RefCounter.h"

#include <filesystem>

namespace TorrentsBased {

class IDiskSpaceChecker : public RefCounter {
public:
  // True when the space available to the user on the folder's file system is greater than `bytes`; false
  // also when the file system cannot be asked.
  virtual bool IsEnough(double bytes) const = 0;
};

class DiskSpaceChecker final : public IDiskSpaceChecker {
public:
  // `folder` is absolute.
  explicit DiskSpaceChecker(std::filesystem::path folder) : m_folder(std::move(folder)) {}
  bool IsEnough(double bytes) const override;

private:
  std::filesystem::path m_folder;
};

// A checker of `folder` made absolute; none when it cannot be made absolute.
Strong<IDiskSpaceChecker> CreateDiskSpaceChecker(const std::filesystem::path& folder);

}  // namespace TorrentsBased
