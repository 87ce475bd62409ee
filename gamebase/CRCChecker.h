#pragma once
// Checkers compare one file on disk with its record: presence, size, the quick hash (format 5) and, when
// the record's kFullHash flag is set, the full checksum.
//
// Threads: CRCChecker5::CheckFile keeps no state between calls and may run on several threads at once over
// one checker (set the mode before sharing it). CRCChecker4 reads through its one buffer: one thread at a
// time.

#include "basic/RefCounter.h"
#include "gamebase/GameVersion.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Game {

class ICRCChecker : public RefCounter {
public:
  // Format 5: non-zero selects the zip-aware quick hash, zero the head-and-tail one. Format 4 ignores it.
  virtual void SetMode(uint32_t mode) = 0;
  // Checks folderPath + record name against the record; a CheckResult.
  virtual int32_t CheckFile(const std::string& folderPath, const Content& record) = 0;
};

class CRCChecker4 : public ICRCChecker {
public:
  explicit CRCChecker4(uint32_t bufferSize);

  void SetMode(uint32_t mode) override {}
  int32_t CheckFile(const std::string& folderPath, const Content& record) override;

private:
  size_t m_bufferSize;
  std::unique_ptr<uint8_t[]> m_buffer;
};

class CRCChecker5 : public ICRCChecker {
public:
  void SetMode(uint32_t mode) override { m_mode = mode != 0; }
  int32_t CheckFile(const std::string& folderPath, const Content& record) override;

private:
  uint8_t m_mode = 1;
};

// A checker for `format` (a format-5 checker ignores the buffer size); null for any other format.
Strong<ICRCChecker> CreateCRCChecker(int32_t format, uint32_t bufferSize);

}  // namespace Game
