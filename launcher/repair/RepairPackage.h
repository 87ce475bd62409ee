#pragma once
// What a finished repair download hands to the repair application: where the package's files lie and
// which files of the installation they repair.
//
// Made on the main thread; the application reads it on its worker (nothing in it changes meanwhile).

#include "basic/RefCounter.h"
#include "gamebase/Rip.h"

#include <filesystem>
#include <vector>

namespace Repair {

class RepairPackage : public RefCounter {
public:
  // A file's source is this folder + the file's path from the Rip.
  std::filesystem::path m_folder;
  // The damaged or missing files, as the full check listed them.
  std::vector<Game::RipFile> m_files;
  // What the application removes once it has run: the package's folder, the download's resume file and the
  // library's part file.
  std::vector<std::filesystem::path> m_leftovers;
};

}  // namespace Repair
