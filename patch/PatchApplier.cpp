/*
 * Brings an installation to the version of a patch entry in two phases. Staging decodes each new
 * file into a separate folder and checks it against the target version file, while deletions,
 * folder changes and moves are only collected as steps. The commit joins these lists into one
 * journal and executes it. Failures travel up to Run as false with an error text, and Run cleans
 * up and fills in the result.
 */
#include "patch/PatchApplier.h"

#include "crypto/Md5.h"
#include "gamebase/GameVersion.h"
#include "io/AtomicFile.h"
#include "io/FileReaders.h"
#include "io/UniqueFd.h"
#include "patch/Journal.h"
#include "patch/PatchFormat.h"
#include "patch/PatchNames.h"
#include "patch/ZstdFrames.h"
#include "patch/detail/StopPoints.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Patch {
namespace {

// The other staged files are named by number, so this name cannot collide with them.
constexpr const char* kStagedVersionFile = "game.version";

using Records = std::map<std::string, const Game::Content5*>;

// Writes the high half of each byte first: 0x3f gives 3 and then 15, so "3f".
std::string Hex(const Crypto::Md5Digest& digest)
{
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t byte : digest) {
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 15]);
  }
  return text;
}

// Every file record of a version, by root-relative name; false when a record is not of format 5 or its
// name is unsafe.
bool IndexRecords(const Game::IGameVersion& version, Records& records)
{
  for (const Strong<Game::GameFolder>& folder : version.GetFolders()) {
    for (const Strong<Game::Content>& content : folder->m_contents) {
      const auto* record = dynamic_cast<const Game::Content5*>(content.Get());
      // The names are joined as they are, so a folder name has to bring its own trailing slash.
      const std::string name = folder->m_name + content->m_name;
      if (!record || !IsSafeRelativeName(name))
        return false;
      // A bare pointer into the version object, which must outlive the map. If a name occurs
      // twice, the later record wins.
      records[name] = record;
    }
  }
  return true;
}

std::span<const uint8_t> Bytes(const Strong<CMemoryMappedFile>& file)
{
  const char* data = file->GetBuffer();
  return data ? std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data), file->GetSize())
              : std::span<const uint8_t>();
}

// Good for one Run: m_seen and the step lists only grow and are not reset, so another entry needs
// a new object.
class EntryApplier {
public:
  EntryApplier(const std::string& gameRoot, const PatchEntry& entry, IApplyProgress* progress)
      : m_root(gameRoot), m_entry(entry), m_progress(progress), m_staging(StagingFolder(gameRoot))
  {
  }

  ApplyResult Run()
  {
    ApplyResult result;
    std::string finished;
    // Recovery comes before the versions are loaded, because finishing an old commit replaces the
    // installed version file.
    if (!RecoverInterruptedApplication(m_root, finished, result.m_error))
      return Fail(result, "an earlier update could not be finished: " + result.m_error);
    if (!LoadVersions(result))
      return result;
    // Tested before the list of patch files, so an entry that is already reached succeeds even
    // when it has none.
    if (m_installed->GetVersion() == m_target->GetVersion()) {
      result.m_outcome = ApplyResult::AlreadyApplied;
      result.m_version = m_target->GetVersion();
      return result;
    }
    result.m_version = m_installed->GetVersion();
    if (m_entry.m_patchFiles.empty())
      return Fail(result, "the entry for version " + m_target->GetVersion() + " has no patch file");
    std::string error;
    if (!PrepareStaging(error) || !StageAll(error) || !Commit(error)) {
      // Before the journal exists the installation is untouched: the staging goes. After, the journal stays
      // for the next run.
      if (!HasUnfinishedCommit(m_root)) {
        std::error_code ignored;
        fs::remove_all(m_staging, ignored);
      }
      return Fail(result, error);
    }
    result.m_outcome = ApplyResult::Applied;
    result.m_version = m_target->GetVersion();
    return result;
  }

private:
  static ApplyResult& Fail(ApplyResult& result, std::string error)
  {
    result.m_outcome = ApplyResult::Failed;
    result.m_error = std::move(error);
    return result;
  }

  bool LoadVersions(ApplyResult& result)
  {
    m_target = Game::LoadGameVersion(Game::GameVersionFormat, "", m_entry.m_versionFile, 0);
    if (!m_target) {
      Fail(result, "the version file " + m_entry.m_versionFile +
                       " does not load or is not signed with the game's key; nothing was changed");
      return false;
    }
    m_installed = Game::LoadGameVersion(Game::GameVersionFormat, UnderRoot(m_root, ""), std::string(kVersionFileName), 0);
    if (!m_installed) {
      Fail(result, "the installed version file " + UnderRoot(m_root, kVersionFileName) +
                       " does not load or is not signed with the game's key; repair the installation");
      return false;
    }
    if (!IndexRecords(*m_target, m_targetRecords) || !IndexRecords(*m_installed, m_installedRecords)) {
      Fail(result, "a version file holds a record this tool cannot use");
      return false;
    }
    return true;
  }

  bool PrepareStaging(std::string& error)
  {
    std::error_code code;
    fs::create_directories(m_staging, code);
    struct stat root {}, staging {};
    if (code || ::stat(m_root.c_str(), &root) != 0 || ::stat(m_staging.c_str(), &staging) != 0) {
      error = "cannot make the staging folder " + m_staging + (code ? ": " + code.message() : "");
      return false;
    }
    // A commit is a series of renames; they only work within one file system.
    if (root.st_dev != staging.st_dev) {
      error = "the staging folder " + m_staging + " is not on the game's file system";
      return false;
    }
    return true;
  }

  // Each patch file must lead from the installed version to the target, so the files of an entry
  // are parts of one update, not a chain. With version 5 installed and 7 as target, two files from
  // 5 to 7 pass, while one from 5 to 6 is refused.
  bool StageAll(std::string& error)
  {
    for (const std::string& patchFile : m_entry.m_patchFiles) {
      PatchReader reader;
      if (!reader.Open(patchFile, error))
        return false;
      if (reader.Header().m_fromVersion != m_installed->GetVersion() ||
          reader.Header().m_toVersion != m_target->GetVersion()) {
        error = patchFile + " leads from version " + reader.Header().m_fromVersion + " to " +
                reader.Header().m_toVersion + ", but the installation has version " + m_installed->GetVersion() +
                " and the entry leads to " + m_target->GetVersion();
        return false;
      }
      for (;;) {
        PatchRecord record;
        if (!reader.Next(record, error))
          return false;
        if (record.m_kind == RecordKind::kEnd)
          break;
        if (m_progress)
          m_progress->OnFile(patchFile, record.m_name, reader.BytesRead(), reader.FileSize());
        if (!StageRecord(reader, record, error))
          return false;
      }
    }
    // The sync comes after the version file is staged, so that one call covers everything the
    // journal will refer to.
    return StageVersionFile(error) && Sync(error);
  }

  bool StageRecord(PatchReader& reader, const PatchRecord& record, std::string& error)
  {
    if (!IsSafeRelativeName(record.m_name) || record.m_name == kVersionFileName) {
      error = reader.Path() + " names a file outside the game or the version file itself: " + record.m_name;
      return false;
    }
    // m_seen spans all patch files of the entry, so a file that is both deleted and written, or
    // written by two patch files, is refused. Folder records skip this check.
    const bool isFile = record.m_kind == RecordKind::kDelete || record.HasPayload();
    if (isFile && !m_seen.insert(record.m_name).second) {
      error = reader.Path() + " names " + record.m_name + " twice";
      return false;
    }
    switch (record.m_kind) {
    case RecordKind::kDelete:
      // Both version files must agree to a deletion: the old one lists the name and the new one
      // does not. A file that neither lists, such as one the player added, cannot be deleted this
      // way.
      if (!m_installedRecords.contains(record.m_name) || m_targetRecords.contains(record.m_name)) {
        error = reader.Path() + " deletes " + record.m_name +
                ", which the installed version does not list or the new version still lists";
        return false;
      }
      m_deletions.push_back({JournalStep::Delete, record.m_name, ""});
      return true;
    case RecordKind::kRemoveFolder:
      m_folderRemovals.push_back({JournalStep::RemoveFolder, record.m_name, ""});
      return true;
    case RecordKind::kMakeFolder:
      m_newFolders.push_back({JournalStep::MakeFolder, record.m_name, ""});
      return true;
    case RecordKind::kWholeFile:
    case RecordKind::kDelta:
      return StageFile(reader, record, error);
    case RecordKind::kEnd:
      break;
    }
    return false;
  }

  bool StageFile(PatchReader& reader, const PatchRecord& record, std::string& error)
  {
    const auto expected = m_targetRecords.find(record.m_name);
    if (expected == m_targetRecords.end() || expected->second->m_size != record.m_newSize) {
      error = reader.Path() + " writes " + record.m_name + ", which the new version file does not list so";
      return false;
    }
    Strong<CMemoryMappedFile> base;
    if (record.m_kind == RecordKind::kDelta && !MapBase(reader, record, base, error))
      return false;

    // m_moves grows only after a file is complete, so its size is the next free number: the third
    // file is staged as Patches/PatchStaging/2. O_EXCL refuses a file that is already there.
    const std::string stagedName = std::string(kStagingFolderName) + std::to_string(m_moves.size());
    const std::string stagedPath = UnderRoot(m_root, stagedName);
    IO::UniqueFd file(::open(stagedPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!file) {
      error = "cannot stage " + record.m_name + " in " + stagedPath + ": " + std::strerror(errno);
      return false;
    }
    Crypto::Md5 md5;
    uint64_t written = 0;
    std::string writeError;
    const auto sink = [&](std::span<const uint8_t> bytes) {
      written += bytes.size();
      // Checked before writing, so an overlong frame cannot go on filling the disk. With a size of
      // 100, pieces of 60 and 50 make 110, and the second is refused with 60 bytes written.
      if (written > record.m_newSize) {
        writeError = record.m_name + " decodes longer than the version file says";
        return false;
      }
      md5.Update(bytes);
      if (!IO::WriteAll(file.Get(), bytes)) {
        writeError = "cannot write " + stagedPath + ": " + std::strerror(errno);
        return false;
      }
      return true;
    };
    if (!DecodeFrame(reader, base ? Bytes(base) : std::span<const uint8_t>(), expected->second->m_size, sink, error)) {
      // The sink's own reason wins, because the decoder learns only that the sink returned false.
      error = writeError.empty() ? record.m_name + ": " + error : writeError;
      return false;
    }
    // The size test also catches a file that ends early, which the sink cannot notice.
    if (written != expected->second->m_size || md5.Final() != expected->second->m_fullHash) {
      error = record.m_name + " from " + reader.Path() + " does not match the new version file (size or MD5)";
      return false;
    }
    // The mask keeps the nine permission bits and drops set-user-ID, set-group-ID and sticky:
    // 04755 becomes 0755. The result of Close counts because a write error may show up only there.
    if (::fchmod(file.Get(), record.m_mode & 0777) != 0 || !file.Close()) {
      error = "cannot write " + stagedPath + ": " + std::strerror(errno);
      return false;
    }
    Detail::ReachedStopPoint("staging");
    m_moves.push_back({JournalStep::Move, record.m_name, stagedName});
    return true;
  }

  // Maps and verifies the installed file that a delta builds on. Staging leaves installed files
  // alone, so the base is still the old one even when the same patch replaces or deletes it.
  bool MapBase(PatchReader& reader, const PatchRecord& record, Strong<CMemoryMappedFile>& base, std::string& error)
  {
    if (!IsSafeRelativeName(record.m_baseName)) {
      error = reader.Path() + " refers to a file outside the game: " + record.m_baseName;
      return false;
    }
    const std::string path = UnderRoot(m_root, record.m_baseName);
    base = MakeStrong<CMemoryMappedFile>(fs::path(path), false);
    // An empty file cannot be mapped, so IsFailed does not count when the expected size is 0. Size
    // and MD5 are still compared.
    const bool readable = record.m_baseSize == 0 || !base->IsFailed();
    if (!readable || base->GetSize() != record.m_baseSize || Crypto::ComputeMd5(Bytes(base)) != record.m_baseMd5) {
      error = "the installed file " + record.m_baseName + " is not the one the patch was made for (expected " +
              std::to_string(record.m_baseSize) + " bytes, MD5 " + Hex(record.m_baseMd5) +
              "); repair the installation";
      return false;
    }
    return true;
  }

  bool StageVersionFile(std::string& error)
  {
    std::ifstream in(m_entry.m_versionFile, std::ios::binary);
    std::stringstream bytes;
    const std::string staged = UnderRoot(m_staging, kStagedVersionFile);
    IO::UniqueFd file(::open(staged.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!in || !(bytes << in.rdbuf()) || !file || !IO::WriteAll(file.Get(), bytes.str()) || !file.Close()) {
      error = "cannot stage the version file " + m_entry.m_versionFile + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }

  // Every staged byte on disk before the journal decides the commit.
  bool Sync(std::string& error)
  {
    // syncfs flushes the whole file system that holds this folder, so one call covers the staged
    // files and their directory entries.
    IO::UniqueFd folder(::open(m_staging.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder || ::syncfs(folder.Get()) != 0) {
      error = "cannot sync the staged files: " + std::string(std::strerror(errno));
      return false;
    }
    return true;
  }

  bool Commit(std::string& error)
  {
    Detail::ReachedStopPoint("staged");
    if (m_progress)
      m_progress->OnCommit(m_target->GetVersion());
    Journal journal;
    journal.m_version = m_target->GetVersion();
    // This order lets a name change its kind. When the folder data with the file data/a becomes a
    // file, the steps are delete data/a, rmdir data, then the move to data. Each list keeps the
    // order of the patch, so inner folders must be listed before outer ones for both to go.
    for (auto* steps : {&m_deletions, &m_folderRemovals, &m_moves, &m_newFolders})
      journal.m_steps.insert(journal.m_steps.end(), steps->begin(), steps->end());
    journal.m_steps.push_back(
        {JournalStep::Move, std::string(kVersionFileName), std::string(kStagingFolderName) + kStagedVersionFile});
    if (!WriteJournal(m_root, journal, error))
      return false;
    Detail::ReachedStopPoint("journal");
    return ExecuteJournal(m_root, journal, error);
  }

  const std::string m_root;
  // Held by reference: the entry must outlive the applier.
  const PatchEntry& m_entry;
  IApplyProgress* const m_progress;
  const std::string m_staging;
  Strong<Game::IGameVersion> m_target;
  Strong<Game::IGameVersion> m_installed;
  // Both maps point into m_target and m_installed and are of no use once those are released.
  Records m_targetRecords;
  Records m_installedRecords;
  std::set<std::string> m_seen;
  std::vector<JournalStep> m_deletions;
  std::vector<JournalStep> m_folderRemovals;
  std::vector<JournalStep> m_moves;
  std::vector<JournalStep> m_newFolders;
};

}  // namespace

ApplyResult ApplyPatchEntry(const std::string& gameRoot, const PatchEntry& entry, IApplyProgress* progress)
{
  EntryApplier applier(gameRoot, entry, progress);
  return applier.Run();
}

}  // namespace Patch
