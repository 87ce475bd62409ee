#pragma once
// The repair application's work on its worker: every file of the package's list put in place of the damaged
// one, in list order. A file of size 0 is made empty; any other is first checked against its record in the
// installed version file (a package file that is missing or does not match replaces nothing: failure 4),
// then moved or copied over the destination (RepairFile.h) in up to 100 attempts. When that fails, a
// destination whose disk (the disk-space checker of the downloads) lacks room for twice the file ends the
// work with failure 2; otherwise the user is asked (IRepairer::AskLockedFile) and either it is tried again or
// the work ends with failure 3.
//
// Before the list, the temporary files that a killed repair left beside the destinations are removed. Once
// the list is done (or a failure ended it) the package's folder, resume file and part file are removed.
// After a success of a progressive installation's full check, the pack list and PlayDock's settings file are
// deleted as well (the game hub then takes the repaired installation afresh).
//
// Threads: made on the main thread with everything it uses; Run on the worker; RequestStop on the main thread.

#include "gamebase/CRCChecker.h"
#include "gamebase/GameVersion.h"
#include "gamebase/Rip.h"
#include "launcher/checks/CheckThread.h"
#include "launcher/download/DiskSpaceChecker.h"
#include "launcher/repair/RepairMailbox.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace Repair {

// Failure codes of "Repair.OnFail".
enum FailureCode : int32_t {
  kNoSpace = 2,         // the destination's disk lacks twice the file's size
  kAborted = 3,         // the user gave up on a file that cannot be replaced
  kBadPackageFile = 4,  // a package file is missing or fails its record, or a path leaves its folder
};

class RepairThread final : public CheckThread::Job {
public:
  // One file to repair, with its record in the installed version file (none when the file has none).
  struct Item {
    Game::RipFile m_file;
    std::string m_folderName;  // the record's folder in the version file
    Strong<Game::Content> m_record;
  };

  struct Settings {
    std::filesystem::path m_gameRoot;
    std::filesystem::path m_packageFolder;
    std::vector<Item> m_items;
    // Removed after the work (errors ignored).
    std::vector<std::filesystem::path> m_leftovers;
    // Deleted after a success (errors ignored).
    std::vector<std::filesystem::path> m_successDeletions;
  };

  // The attempts at moving or copying one file before the question.
  static constexpr int kAttempts = 100;

  // `checker` checks the package's files against their records (shared with nobody else while the work runs).
  RepairThread(Settings settings, Strong<Game::ICRCChecker> checker, std::shared_ptr<IRepairer> repairer);

  void Run() override;
  void RequestStop() override;

private:
  // The failure code of the item, or 0 when it was put in place.
  int32_t RepairItem(const Item& item);
  // Moves or copies the package file in place, asking when it cannot; a failure code or 0.
  int32_t InstallWithRetries(const std::filesystem::path& source, const std::filesystem::path& destination,
                             uint32_t size);

  Settings m_settings;
  Strong<Game::ICRCChecker> m_checker;
  std::shared_ptr<IRepairer> m_repairer;
  std::atomic<bool> m_stop = false;
};

}  // namespace Repair
