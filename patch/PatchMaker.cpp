/*
 * Lists two folder trees and writes the patch that turns the first into the second. Run fixes the
 * order of the records, and AddFile chooses for each new file between no record, a delta and a
 * whole frame, which WriteFrame sends straight to the writer's descriptor. Files are compared by
 * size and mapped bytes, not by their times. A failure travels up as false with its text in one
 * shared string, and that string also tells a failed search for a moved file from one that found
 * nothing.
 */
#include "patch/PatchMaker.h"

#include "crypto/Md5.h"
#include "io/FileReaders.h"
#include "patch/PatchNames.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace Patch {
namespace {

struct FileInfo {
  uint64_t m_size = 0;
  uint32_t m_mode = 0;
};

// Names are relative to the tree's root. Both containers are sorted, and the record order in Run
// depends on it.
struct Tree {
  std::map<std::string, FileInfo> m_files;
  std::set<std::string> m_folders;
};

// lstat does not follow links, so a symbolic link counts as neither folder nor regular file and is
// passed over, though its name must still pass the check.
bool ListTree(const std::string& root, Tree& tree, std::string& error)
{
  std::error_code code;
  fs::recursive_directory_iterator it(root, code), end;
  for (; !code && it != end; it.increment(code)) {
    const std::string name = it->path().lexically_relative(root).generic_string();
    if (!IsSafeRelativeName(name)) {
      error = "the name " + name + " cannot be carried by a patch";
      return false;
    }
    struct stat status {};
    if (::lstat(it->path().c_str(), &status) != 0) {
      error = "cannot inspect " + it->path().string();
      return false;
    }
    if (S_ISDIR(status.st_mode))
      tree.m_folders.insert(name);
    else if (S_ISREG(status.st_mode) && name != kVersionFileName)
      tree.m_files[name] = {uint64_t(status.st_size), uint32_t(status.st_mode & 07777)};
  }
  // Also catches a root that could not be opened, for which the loop does not run at all.
  if (code) {
    error = "cannot list " + root + ": " + code.message();
    return false;
  }
  return true;
}

// The span points into the mapping and is valid only while `file` keeps it alive.
std::span<const uint8_t> Bytes(const Strong<CMemoryMappedFile>& file)
{
  const char* data = file->GetBuffer();
  return data ? std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data), file->GetSize())
              : std::span<const uint8_t>();
}

// `size` is what ListTree saw, so a file whose length has changed since then is an error. An empty
// file may fail to map, as there is nothing to read from it.
bool Map(const std::string& path, uint64_t size, Strong<CMemoryMappedFile>& file, std::string& error)
{
  file = MakeStrong<CMemoryMappedFile>(fs::path(path), false);
  if (size > 0 && (file->IsFailed() || file->GetSize() != size)) {
    error = "cannot read " + path;
    return false;
  }
  return true;
}

// memcmp must not be given null pointers even for zero bytes, hence the test for empty spans.
bool SameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b)
{
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// Good for one Run: the trees and the writer are filled once. `options` and `summary` are held by
// reference and must outlive it.
class Maker {
public:
  Maker(const std::string& oldRoot, const std::string& newRoot, const MakeOptions& options, MakeSummary& summary)
      : m_oldRoot(oldRoot), m_newRoot(newRoot), m_options(options), m_summary(summary)
  {
  }

  bool Run(const PatchHeader& header, const std::string& path, std::string& error)
  {
    if (!ListTree(m_oldRoot, m_old, error) || !ListTree(m_newRoot, m_new, error))
      return false;
    if (!m_writer.Create(path, header, error))
      return false;
    for (const auto& [name, info] : m_old.m_files) {
      if (m_new.m_files.contains(name))
        continue;
      if (!AddNameOnly(RecordKind::kDelete, name, error))
        return false;
      ++m_summary.m_deletions;
    }
    // Deepest first, so that a folder is empty of our files when its turn comes.
    for (auto it = m_old.m_folders.rbegin(); it != m_old.m_folders.rend(); ++it) {
      // In sorted order a folder comes before its contents, so walking backwards gives "a/b"
      // before "a".
      if (!m_new.m_folders.contains(*it) && !AddNameOnly(RecordKind::kRemoveFolder, *it, error))
        return false;
    }
    for (const auto& [name, info] : m_new.m_files) {
      if (!AddFile(name, info, error))
        return false;
    }
    // Walked forwards, so a parent is made before its subfolders.
    for (const std::string& folder : m_new.m_folders) {
      if (!m_old.m_folders.contains(folder) && !AddNameOnly(RecordKind::kMakeFolder, folder, error))
        return false;
    }
    if (!m_writer.Finish(error))
      return false;
    std::error_code code;
    m_summary.m_patchSize = fs::file_size(path, code);
    return true;
  }

private:
  bool AddNameOnly(RecordKind kind, const std::string& name, std::string& error)
  {
    PatchRecord record;
    record.m_kind = kind;
    record.m_name = name;
    if (kind != RecordKind::kDelete)
      ++m_summary.m_folders;
    return m_writer.AddRecord(record, error);
  }

  // The old file with exactly `content`, other than under `name`; empty when there is none.
  std::string FindMovedFrom(const std::string& name, std::span<const uint8_t> content, std::string& error)
  {
    // The size test spares mapping files that cannot match. The first match in name order wins,
    // and it may be a file the new tree still has, so copies are found as well as moves. Empty
    // files are passed over because they have nothing to offer as a base.
    for (const auto& [oldName, info] : m_old.m_files) {
      if (info.m_size != content.size() || info.m_size == 0 || oldName == name)
        continue;
      Strong<CMemoryMappedFile> old;
      if (!Map(m_oldRoot + "/" + oldName, info.m_size, old, error))
        return {};
      if (SameBytes(Bytes(old), content))
        return oldName;
    }
    return {};
  }

  bool AddFile(const std::string& name, const FileInfo& info, std::string& error)
  {
    Strong<CMemoryMappedFile> content;
    if (!Map(m_newRoot + "/" + name, info.m_size, content, error))
      return false;
    std::string baseName;
    const auto old = m_old.m_files.find(name);
    if (old != m_old.m_files.end()) {
      baseName = name;
      // Only equal mode, size and bytes mean no record. A file that merely went from 0644 to 0755
      // still gets a delta, which carries the new mode.
      if (old->second.m_mode == info.m_mode && old->second.m_size == info.m_size) {
        Strong<CMemoryMappedFile> base;
        if (!Map(m_oldRoot + "/" + name, old->second.m_size, base, error))
          return false;
        if (SameBytes(Bytes(base), Bytes(content)))
          return true;  // unchanged
      }
    } else {
      baseName = FindMovedFrom(name, Bytes(content), error);
      // An empty name means either no match or a failed read; only `error` tells them apart.
      if (!error.empty())
        return false;
    }
    if (m_options.m_onFile)
      m_options.m_onFile(name);

    PatchRecord record;
    record.m_name = name;
    record.m_mode = info.m_mode;
    record.m_newSize = info.m_size;
    Strong<CMemoryMappedFile> base;
    // An empty old file gives no prefix, so its successor is stored whole. baseName is a key of
    // the old tree here, so operator[] adds nothing.
    if (!baseName.empty() && m_old.m_files[baseName].m_size > 0) {
      if (!Map(m_oldRoot + "/" + baseName, m_old.m_files[baseName].m_size, base, error))
        return false;
      record.m_kind = RecordKind::kDelta;
      record.m_baseName = baseName;
      record.m_baseSize = base->GetSize();
      record.m_baseMd5 = Crypto::ComputeMd5(Bytes(base));
      ++m_summary.m_deltas;
    } else {
      record.m_kind = RecordKind::kWholeFile;
      ++m_summary.m_wholeFiles;
    }
    // The && keeps the order: fields, frame, then size. Both mappings must stay alive until
    // WriteFrame returns.
    return m_writer.BeginPayloadRecord(record, error) &&
           WriteFrame(m_writer.Descriptor(), Bytes(content), base ? Bytes(base) : std::span<const uint8_t>(),
                      m_options.m_level, error) &&
           m_writer.EndPayload(error);
  }

  const std::string m_oldRoot;
  const std::string m_newRoot;
  const MakeOptions& m_options;
  MakeSummary& m_summary;
  Tree m_old;
  Tree m_new;
  PatchWriter m_writer;
};

}  // namespace

bool MakePatch(const std::string& oldRoot, const std::string& newRoot, const PatchHeader& header,
               const std::string& path, const MakeOptions& options, MakeSummary& summary, std::string& error)
{
  summary = {};
  // AddFile takes a non-empty `error` as a failed search, so text left from an earlier call would
  // stop the run.
  error.clear();
  Maker maker(oldRoot, newRoot, options, summary);
  return maker.Run(header, path, error);
}

}  // namespace Patch
