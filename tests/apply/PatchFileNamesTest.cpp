// Which downloaded files a progressive installation leaves out: the "_1" patch files.
#include "launcher/download/PatchFileNames.h"

#include <gtest/gtest.h>

namespace {

TEST(PatchFileNamesTest, OnlyPatchFilesWhoseNameEndsInUnderscoreOneAreSkipped)
{
  struct Case {
    const char* name;
    bool skipped;
  };
  // Letter case, a folder in front and an empty stem make no difference, but "_1" has to stand
  // directly before a final ".patch". In "data_1/kr.patch" it belongs to the folder, so the file
  // is kept.
  const Case cases[] = {
      {"kr_patch_1.0.1_1.0.2_1.patch", true},
      {"data_1.patch", true},
      {"Patches/1.0.2/data_1.patch", true},
      {"DATA_1.PATCH", true},
      {"_1.patch", true},
      {"data_10.patch", false},
      {"data_11.patch", false},
      {"data_1.pak", false},
      {"data_1.patch.part", false},
      {"data_1", false},
      {"data1.patch", false},
      {"data_1_.patch", false},
      {"kr_patch_1.0.1_1.0.2_.patch", false},
      {"data_1/kr.patch", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PatchesDownload::IsSkippedPatchFile(c.name), c.skipped) << c.name;
}

}  // namespace
