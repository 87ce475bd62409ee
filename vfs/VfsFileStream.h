#pragma once
// CFileStream over a file of a virtual file system: the stream the system's OpenFile gives, adopted.
//
// Threads: like IVFS::OpenFile; the stream is used by one thread at a time.

#include "io/FileStream.h"
#include "vfs/IVFS.h"

namespace NVFS {

// Always a stream; a failed one when the file system has no such file.
Strong<CFileStream> OpenFileStream(IVFS& vfs, const FileName& name);

}  // namespace NVFS
