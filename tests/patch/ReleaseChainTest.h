#pragma once
// A test suite over releases 1 to 3 and the patches 1→2 and 2→3 between them, made once for the whole suite
// (compression level 3 keeps it quick).

#include "tests/support/ReleaseTrees.h"

#include <gtest/gtest.h>

#include <string>

class ReleaseChainTest : public testing::Test {
protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

  static const GameTree& Release(int release) { return s_releases[release - 1]; }
  // The patch from release `from` to the next, named as the launcher names what it downloads.
  static std::string PatchName(int from);
  static std::string PatchPath(int from) { return *s_patches / PatchName(from); }
  // A folder of the suite's own, beside the patches, for files a test makes from them.
  static const GameTree& Scratch() { return *s_patches; }

  // The installation at `root` is `release` exactly, passes the full check and holds nothing of an
  // unfinished application.
  static void ExpectRelease(const std::string& root, int release);

private:
  static GameTree* s_releases;
  static GameTree* s_patches;
};
