#pragma once
// Files that must survive a crash, a power cut or a full disk: the new content goes to a temporary file beside
// the target, is synced, and replaces the target with one rename, whose folder entry is synced too. A reader
// therefore sees either the old file or the whole new one, never a part.
//
// Thread: any; two writers of one target race only on which complete file wins.

#include "io/UniqueFd.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace IO {

// Writes every byte of `data` to `descriptor`, retrying short writes and interruptions.
bool WriteAll(int descriptor, std::span<const uint8_t> data);
bool WriteAll(int descriptor, std::string_view data);

// Makes renames and creations in the folder of `path` durable; a folder that cannot be synced is left as it is.
void SyncFolderOf(const std::string& path);

// Writes a new file at `target` step by step, then Commit swaps it in. Without a successful Commit the file at
// `target` is untouched and the temporary file is removed. A symbolic link at `target` stays a link: its target is
// replaced. The new file keeps the old one's permission bits (0666 less the umask for a new file).
class AtomicFileWriter {
public:
  explicit AtomicFileWriter(std::string target);
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  ~AtomicFileWriter();

  // False when the temporary file could not be made (no such folder, no rights, no space for an entry).
  bool IsOpen() const { return m_fd.IsValid(); }
  const std::string& Target() const { return m_target; }
  // The temporary file's descriptor, for writers that need one (a decompressor's sink).
  int Descriptor() const { return m_fd.Get(); }

  bool Write(std::span<const uint8_t> data);
  bool Write(std::string_view data);
  // Gives the new file these permission bits instead of the old file's.
  bool SetMode(unsigned mode);

  // Syncs the data, renames it over the target and syncs the folder; false (and the target unchanged) on any
  // failure, including an earlier failed Write.
  bool Commit();

private:
  std::string m_target;
  std::string m_temporary;
  UniqueFd m_fd;
  bool m_failed = false;
};

// The whole-file form: `data` replaces `target` atomically.
bool ReplaceFileAtomically(const std::string& target, std::string_view data);

// A writer killed before its Commit leaves its temporary file behind. For such a leftover — `path` is named
// like a temporary file of AtomicFileWriter ("<target>.tmp<pid>.<n>") and process <pid> no longer runs — the
// path of its target; nothing for any other name, and while the writing process may still be at work.
std::optional<std::string> StaleTemporaryTarget(const std::string& path);

}  // namespace IO
