#pragma once
// What the virtual file system asks of the disk: a file's size and time stamps, and folder listings.
// These stand for GetFileInformationByHandle with FileTimeToLocalFileTime/FileTimeToDosDateTime and for
// FindFirstFile/FindNextFile.
//
// Any thread.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace NVFS {

struct DiskFacts {
  uint64_t size = 0;
  // DOS time stamps in local time.
  uint32_t creationTime = 0;
  uint32_t lastWriteTime = 0;
  uint32_t lastAccessTime = 0;
  bool readOnly = false;  // the owner may not write it
};

// The facts of the regular file at `path`; false when there is none.
bool ReadDiskFacts(const std::string& path, DiskFacts* facts);

// A time as a DOS time stamp in local time (DOS date high, DOS time low, two-second steps); 0 when the
// time lies outside the years 1980 to 2107 that the form can hold.
uint32_t ToDosTimeStamp(time_t time);

struct DiskListEntry {
  std::string name;
  bool isFolder = false;
  bool isHidden = false;  // a name that begins with '.'
  bool isLink = false;    // a symbolic link (facts and isFolder describe its target)
  DiskFacts facts;        // for files only
};

// The entries of `folder` other than "." and "..", files and folders, ordered by name without regard to
// letter case as a Windows listing is; empty when the folder cannot be read.
std::vector<DiskListEntry> ListFolder(const std::string& folder);

}  // namespace NVFS
