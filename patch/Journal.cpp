/*
 * Turns a commit into text and back, and carries it out on disk so that an interrupted run can be
 * repeated from its first step. The journal is written, then executed; on a later start, recovery
 * finds the file, parses all of it and runs the same steps again. No progress is recorded, so each
 * step tells from the state of the disk whether its work is done. The closing order matters: sync,
 * version file, staging folder, and the journal itself last.
 */
#include "patch/Journal.h"

#include "io/AtomicFile.h"
#include "io/UniqueFd.h"
#include "patch/PatchNames.h"
#include "patch/detail/StopPoints.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Patch {
namespace {

constexpr std::string_view kHeader = "KRJOURNAL";

// Reads errno, so call it straight after the failing system call, before anything else can
// overwrite the value.
std::string SystemError(const std::string& what, const std::string& path)
{
  return what + " " + path + ": " + std::strerror(errno);
}

// Keeps empty fields and returns at least one, which lets ParseStep read fields[0] unchecked:
// "end" gives one field, "delete\t" gives "delete" and an empty name. The views point into the
// text of line, which must outlive them.
std::vector<std::string_view> SplitFields(std::string_view line)
{
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos)
      return fields;
    start = tab + 1;
  }
}

// May have filled part of step when it returns false, so the caller must drop it then. The field
// count is part of the match: a move with two fields falls through and ends as an unknown kind.
bool ParseStep(const std::vector<std::string_view>& fields, JournalStep& step)
{
  const std::string_view kind = fields[0];
  if (kind == "move" && fields.size() == 3) {
    step.m_kind = JournalStep::Move;
    step.m_source = fields[1];
    step.m_name = fields[2];
    return IsSafeRelativeName(step.m_source) && IsSafeRelativeName(step.m_name);
  }
  if (fields.size() != 2)
    return false;
  if (kind == "delete")
    step.m_kind = JournalStep::Delete;
  else if (kind == "mkdir")
    step.m_kind = JournalStep::MakeFolder;
  else if (kind == "rmdir")
    step.m_kind = JournalStep::RemoveFolder;
  else
    return false;
  step.m_name = fields[1];
  return IsSafeRelativeName(step.m_name);
}

// Makes every change of the file system that holds `root` durable.
bool SyncFileSystem(const std::string& root)
{
  // syncfs takes any descriptor on the file system, so the root folder serves.
  IO::UniqueFd folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return folder && ::syncfs(folder.Get()) == 0;
}

bool MakeParentFolders(const std::string& path, std::string& error)
{
  std::error_code code;
  fs::create_directories(fs::path(path).parent_path(), code);
  if (code) {
    error = "cannot make the folder of " + path + ": " + code.message();
    return false;
  }
  return true;
}

bool RunStep(const std::string& root, const JournalStep& step, std::string& error)
{
  const std::string target = UnderRoot(root, step.m_name);
  struct stat status {};
  switch (step.m_kind) {
  case JournalStep::Delete:
    // A name that is gone, or that a folder of the new version already took over, was done before.
    if (::lstat(target.c_str(), &status) != 0) {
      // ENOTDIR means that a parent of the name is now a file, so the old file cannot exist any
      // more.
      if (errno == ENOENT || errno == ENOTDIR)
        return true;
      error = SystemError("cannot inspect", target);
      return false;
    }
    if (S_ISDIR(status.st_mode) || ::unlink(target.c_str()) == 0 || errno == ENOENT)
      return true;
    error = SystemError("cannot delete", target);
    return false;
  case JournalStep::Move: {
    const std::string source = UnderRoot(root, step.m_source);
    if (::lstat(source.c_str(), &status) != 0) {
      // Moved by an earlier run.
      if (errno == ENOENT && ::lstat(target.c_str(), &status) == 0)
        return true;
      error = "the staged file " + source + " is missing and " + target + " was not put in place";
      return false;
    }
    if (!MakeParentFolders(target, error))
      return false;
    // An empty folder of the old version may stand where the new file goes.
    if (::lstat(target.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
      ::rmdir(target.c_str());
    // rename replaces an existing file in one step, so the name never stands empty in between. The
    // rmdir result above is ignored because a folder that stayed makes this call fail and report
    // it.
    if (::rename(source.c_str(), target.c_str()) != 0) {
      error = SystemError("cannot move the new file into place:", target);
      return false;
    }
    return true;
  }
  case JournalStep::MakeFolder: {
    std::error_code code;
    // An existing folder is no error for create_directories, which makes the step repeatable.
    fs::create_directories(target, code);
    if (code) {
      error = "cannot make the folder " + target + ": " + code.message();
      return false;
    }
    return true;
  }
  case JournalStep::RemoveFolder:
    // Files of the player's own keep the folder; that is not an error.
    if (::rmdir(target.c_str()) == 0 || errno == ENOENT || errno == ENOTEMPTY || errno == EEXIST ||
        errno == ENOTDIR)
      return true;
    error = SystemError("cannot remove the folder", target);
    return false;
  }
  return false;
}

}  // namespace

std::string JournalPath(const std::string& gameRoot)
{
  return UnderRoot(gameRoot, kJournalName);
}

std::string StagingFolder(const std::string& gameRoot)
{
  return UnderRoot(gameRoot, kStagingFolderName);
}

bool HasUnfinishedCommit(const std::string& gameRoot)
{
  struct stat status {};
  return ::lstat(JournalPath(gameRoot).c_str(), &status) == 0;
}

// Writes the step words that ParseStep accepts, so the two must change together. Nothing is
// escaped: a tab or newline inside a name or version would not survive the way back.
std::string FormatJournal(const Journal& journal)
{
  std::string text;
  text.append(kHeader).append("\t").append(std::to_string(kJournalFormat)).append("\n");
  text.append("version\t").append(journal.m_version).append("\n");
  for (const JournalStep& step : journal.m_steps) {
    switch (step.m_kind) {
    case JournalStep::Delete:
      text.append("delete\t").append(step.m_name);
      break;
    case JournalStep::Move:
      text.append("move\t").append(step.m_source).append("\t").append(step.m_name);
      break;
    case JournalStep::MakeFolder:
      text.append("mkdir\t").append(step.m_name);
      break;
    case JournalStep::RemoveFolder:
      text.append("rmdir\t").append(step.m_name);
      break;
    }
    text.append("\n");
  }
  text.append("end\n");
  return text;
}

// Checks header, version and end before looking at any step. After a failure the journal may hold
// the version and the steps read so far, so use it only when this returns true.
bool ParseJournal(std::string_view text, Journal& journal, std::string& error)
{
  journal = {};
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The last line needs its newline too: "end" without one counts as cut short.
    if (end == std::string_view::npos) {
      error = "the journal is cut short";
      return false;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (lines.size() < 3 || lines[0] != std::string(kHeader) + "\t" + std::to_string(kJournalFormat)) {
    error = "not a journal of format " + std::to_string(kJournalFormat);
    return false;
  }
  const std::vector<std::string_view> version = SplitFields(lines[1]);
  if (version.size() != 2 || version[0] != "version") {
    error = "the journal names no version";
    return false;
  }
  journal.m_version = version[1];
  if (lines.back() != "end") {
    error = "the journal has no end";
    return false;
  }
  for (size_t i = 2; i + 1 < lines.size(); ++i) {
    JournalStep step;
    if (!ParseStep(SplitFields(lines[i]), step)) {
      error = "bad journal line " + std::to_string(i + 1) + ": " + std::string(lines[i]);
      return false;
    }
    journal.m_steps.push_back(std::move(step));
  }
  return true;
}

bool WriteJournal(const std::string& gameRoot, const Journal& journal, std::string& error)
{
  const std::string path = JournalPath(gameRoot);
  if (!MakeParentFolders(path, error))
    return false;
  if (!IO::ReplaceFileAtomically(path, FormatJournal(journal))) {
    error = SystemError("cannot write the journal", path);
    return false;
  }
  return true;
}

bool ReadJournal(const std::string& gameRoot, Journal& journal, std::string& error)
{
  const std::string path = JournalPath(gameRoot);
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  // Inserting an empty buffer sets failbit, so an empty file is refused here and does not reach
  // the parser.
  if (!in || !(text << in.rdbuf())) {
    error = SystemError("cannot read the journal", path);
    return false;
  }
  if (!ParseJournal(text.str(), journal, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool ExecuteJournal(const std::string& gameRoot, const Journal& journal, std::string& error)
{
  const size_t count = journal.m_steps.size();
  for (size_t i = 0; i < count; ++i) {
    // The last step puts the version file in place; everything it describes must be durable before it.
    if (i + 1 == count && !SyncFileSystem(gameRoot)) {
      error = SystemError("cannot sync the game's file system at", gameRoot);
      return false;
    }
    if (!RunStep(gameRoot, journal.m_steps[i], error))
      return false;
    if (journal.m_steps[i].m_kind == JournalStep::Move)
      Detail::ReachedStopPoint("commit");
  }
  // SyncFileSystem ran before the version file was renamed, so that rename needs a sync of its
  // own.
  if (count > 0)
    IO::SyncFolderOf(UnderRoot(gameRoot, journal.m_steps.back().m_name));
  Detail::ReachedStopPoint("committed");

  std::error_code ignored;
  // If the run stops between this and the unlink below, the next one finds the staged files
  // missing and their targets present, passes over the moves and gets back here.
  fs::remove_all(StagingFolder(gameRoot), ignored);
  const std::string journalPath = JournalPath(gameRoot);
  if (::unlink(journalPath.c_str()) != 0 && errno != ENOENT) {
    error = SystemError("cannot remove the journal", journalPath);
    return false;
  }
  IO::SyncFolderOf(journalPath);
  return true;
}

bool RecoverInterruptedApplication(const std::string& gameRoot, std::string& version, std::string& error)
{
  // Stays empty when there was no commit to finish.
  version.clear();
  if (HasUnfinishedCommit(gameRoot)) {
    Journal journal;
    if (!ReadJournal(gameRoot, journal, error) || !ExecuteJournal(gameRoot, journal, error))
      return false;
    version = journal.m_version;
    return true;
  }
  // Unlike after a commit, a failed removal is an error here: StageFile creates its numbered files
  // with O_EXCL and would stop at leftovers.
  std::error_code code;
  fs::remove_all(StagingFolder(gameRoot), code);
  if (code) {
    error = "cannot remove the stale staging folder " + StagingFolder(gameRoot) + ": " + code.message();
    return false;
  }
  return true;
}

}  // namespace Patch
