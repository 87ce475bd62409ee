#pragma once
// The commit journal of a patch application. The patch tool first stages every new file of an entry in the
// staging folder and verifies it; only then it writes the journal, which lists every step of the commit
// (files moved into place, files deleted, folders made and removed, the version file replaced last). Once
// the journal exists the commit is decided: a run that is killed, loses power or fails midway is finished by
// the next run of the tool, which repeats the journal's steps (each step may run any number of times). Without
// a journal the installation was not touched, and a leftover staging folder is thrown away.
//
// Fixed locations, relative to the game root (the launcher's "../"):
//   "Patches/patching.journal"   the journal; present exactly while a commit is unfinished
//   "Patches/PatchStaging/"      the staging folder (same file system as the game, so a commit is renames)
// The launcher checks HasUnfinishedCommit at start, before it deletes a leftover "patching.cmd", and runs the
// tool again (with that command file) instead, so that the user's next start completes the update.
//
// Journal format, version 1: UTF-8 text, one step a line, fields separated by a tab, names relative to the
// game root ('/'-separated, checked by IsSafeRelativeName before any step runs):
//   "KRJOURNAL\t1"
//   "version\t<target version>"
//   "delete\t<name>"               a file of the old version (done first: a file may give way to a folder)
//   "move\t<staged name>\t<name>"  a staged file renamed into place (parent folders made as needed)
//   "mkdir\t<name>"                a new, possibly empty folder
//   "rmdir\t<name>"                an old folder, removed when empty (players' own files keep it alive)
//   "move\t<staged name>\t<name>"  the last move is the version file
//   "end"
// The file is written whole and atomically (IO::ReplaceFileAtomically), so a journal without "end" is never
// seen; one that does not read is reported, never half executed.
//
// Threads: any thread; one process at a time may commit into one game root (the launcher hands off to the
// tool only after its own exit).

#include <string>
#include <string_view>
#include <vector>

namespace Patch {

constexpr std::string_view kJournalName = "Patches/patching.journal";
constexpr std::string_view kStagingFolderName = "Patches/PatchStaging/";
constexpr int kJournalFormat = 1;

// `gameRoot` may end with a '/' or not ("../" and ".." are the same root).
std::string JournalPath(const std::string& gameRoot);
std::string StagingFolder(const std::string& gameRoot);

// True when a commit was started and not finished: the patch tool must run before anything else reads or
// changes the installation.
bool HasUnfinishedCommit(const std::string& gameRoot);

// One step of a commit.
struct JournalStep {
  enum Kind { Delete, Move, MakeFolder, RemoveFolder };
  Kind m_kind = Delete;
  std::string m_name;    // the game file or folder, relative to the root
  std::string m_source;  // Move: the staged file, relative to the root
  friend bool operator==(const JournalStep&, const JournalStep&) = default;
};

struct Journal {
  std::string m_version;  // the version the commit reaches
  std::vector<JournalStep> m_steps;  // in order of execution
  friend bool operator==(const Journal&, const Journal&) = default;
};

// The text form described above.
std::string FormatJournal(const Journal& journal);
// False with `error` set when `text` is not a complete journal of this format or names a file unsafely.
bool ParseJournal(std::string_view text, Journal& journal, std::string& error);

// Writes the journal of `gameRoot` durably: from here on the commit is decided.
bool WriteJournal(const std::string& gameRoot, const Journal& journal, std::string& error);
// Reads the journal of `gameRoot`; false with `error` set when it cannot be read or parsed.
bool ReadJournal(const std::string& gameRoot, Journal& journal, std::string& error);

// Runs every step of `journal` in order (steps already done are passed over), makes the result durable,
// then removes the journal and the staging folder. False with `error` set, and the journal kept for the
// next run, when a step fails.
bool ExecuteJournal(const std::string& gameRoot, const Journal& journal, std::string& error);

// Finishes an unfinished commit of `gameRoot`, if there is one (`version` tells which version it reached),
// else removes a stale staging folder. True when the installation is now consistent.
bool RecoverInterruptedApplication(const std::string& gameRoot, std::string& version, std::string& error);

}  // namespace Patch
