#include "io/FileWriter.h"
#include "tests/io/TempFolder.h"

#include <gtest/gtest.h>

TEST(FileWriter, ReplacesTheFileWithWhatIsWritten)
{
  TempFolder folder;
  const auto path = folder.WriteFile("out.bin", PatternBytes(10000));
  const std::string bytes = PatternBytes(70000);
  {
    auto writer = MakeStrong<FileWriter>(path);
    ASSERT_TRUE(writer->IsOpen());
    uint32_t written = 0;
    EXPECT_TRUE(writer->Write(bytes.data(), 1, &written));
    EXPECT_EQ(written, 1u);
    EXPECT_TRUE(writer->Write(bytes.data() + 1, uint32_t(bytes.size() - 1), &written));
    EXPECT_EQ(written, bytes.size() - 1);
  }
  EXPECT_EQ(ReadWholeFile(path), bytes);
}

TEST(FileWriter, WritesNothingWithoutAnOpenFile)
{
  TempFolder folder;
  FileWriter missingFolder(folder / "no/such/folder/out.bin");
  FileWriter closed(folder / "out.bin");
  closed.Close();
  for (FileWriter* writer : {&missingFolder, &closed}) {
    EXPECT_FALSE(writer->IsOpen());
    uint32_t written = 77;
    EXPECT_FALSE(writer->Write("abc", 3, &written));
    EXPECT_EQ(written, 0u);
  }
}
