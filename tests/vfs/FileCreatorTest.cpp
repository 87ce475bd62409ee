#include "nstl/StrProc.h"
#include "tests/nstl/CaptureReports.h"
#include "tests/vfs/VfsTestSupport.h"
#include "vfs/FileCreator.h"
#include "vfs/Stream.h"
#include "vfs/WinVFS.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using NVFS::CWinFileCreator;
using NVFS::CWinVFS;
using NVFS::ZipPacker;
using VfsTest::Dos;

namespace {

std::string Read(NVFS::IVFS& vfs, const std::string& name)
{
  Strong<CDataStream> stream = vfs.OpenFile(name);
  return stream ? std::string(stream->GetBuffer() ? stream->GetBuffer() : "", stream->GetSize()) : "<missing>";
}

std::string Inflate(const std::string& bytes, int windowBits, size_t size)
{
  z_stream zlib{};
  inflateInit2(&zlib, windowBits);
  std::string out(size + 1, '\0');
  zlib.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zlib.avail_in = uInt(bytes.size());
  zlib.next_out = reinterpret_cast<Bytef*>(out.data());
  zlib.avail_out = uInt(out.size());
  const int result = inflate(&zlib, Z_FINISH);
  out.resize(zlib.total_out);
  inflateEnd(&zlib);
  return result == Z_STREAM_END ? out : "<corrupt>";
}

// Bytes of several input buffers, so that the packer drains more than once.
std::string LargeInput()
{
  std::string bytes;
  uint32_t state = 7;
  while (bytes.size() < 300000) {
    state = state * 1103515245 + 12345;
    bytes += "record " + std::to_string(state % 1000) + (state & 0x100 ? " alpha\n" : " beta\n");
  }
  return bytes;
}

// Keeps what is written, up to a limit past which writes fall short.
class LimitedWriter : public IWriter {
public:
  explicit LimitedWriter(size_t limit) : m_limit(limit) {}
  bool Write(const void* buffer, uint32_t length, uint32_t* written) override
  {
    const uint32_t count = uint32_t(std::min<size_t>(length, m_limit - m_bytes.size()));
    m_bytes.append(static_cast<const char*>(buffer), count);
    *written = count;
    return count == length;
  }
  std::string m_bytes;

private:
  size_t m_limit;
};

TEST(ZipPacker, WritesTheZlibFormatAtTheDefaultLevelAndRawDeflate)
{
  const std::string input = LargeInput();
  for (ZipPacker::Format format : {ZipPacker::Format::kZlib, ZipPacker::Format::kRawDeflate}) {
    Strong<LimitedWriter> output = MakeStrong<LimitedWriter>(SIZE_MAX);
    {
      Strong<ZipPacker> packer = MakeStrong<ZipPacker>(output, format);
      for (size_t at = 0; at < input.size(); at += 7777)
        ASSERT_TRUE(packer->Write(input.data() + at, std::min<size_t>(7777, input.size() - at)));
    }  // released: the rest is finished
    const bool zlib = format == ZipPacker::Format::kZlib;
    EXPECT_EQ(Inflate(output->m_bytes, zlib ? MAX_WBITS : -MAX_WBITS, input.size()), input);
    if (zlib) {
      EXPECT_EQ(uint8_t(output->m_bytes[0]), 0x78);
      EXPECT_EQ(uint8_t(output->m_bytes[1]), 0x9c);  // default level
    }
  }
}

TEST(ZipPacker, ShortWriteFailsThePacker)
{
  Strong<LimitedWriter> output = MakeStrong<LimitedWriter>(100);
  Strong<ZipPacker> packer = MakeStrong<ZipPacker>(output, ZipPacker::Format::kZlib);
  const std::string input = LargeInput();
  bool written = packer->Write(input.data(), input.size());
  EXPECT_FALSE(written && packer->Finish());
  EXPECT_FALSE(packer->Write("x", 1));
}

class FileCreatorTest : public testing::Test {
protected:
  void SetUp() override
  {
    std::filesystem::create_directories(m_folder / "root");
    m_folder.WriteFile("p.pak", VfsTest::BuildZip({{"cfg/a.txt", "pack", 0, Dos(2000, 1, 1)}}));
    m_vfs = MakeStrong<CWinVFS>(Root());
    ASSERT_TRUE(m_vfs->AddPack(StrProc::AnsiToWide((m_folder / "p.pak").string()), 0));
  }
  std::string Root() const { return (m_folder / "root").string() + "/"; }

  TempFolder m_folder;
  Strong<CWinVFS> m_vfs;
};

TEST_F(FileCreatorTest, WrittenFileReplacesTheMemberOnlyThroughInvalidation)
{
  EXPECT_EQ(Read(*m_vfs, "cfg/a.txt"), "pack");
  // Written behind the file system's back: the checked entry stays.
  {
    std::filesystem::create_directories(m_folder / "root/cfg");
    m_folder.WriteFile("root/cfg/a.txt", "direct");
  }
  EXPECT_EQ(Read(*m_vfs, "cfg/a.txt"), "pack");

  Strong<CWinFileCreator> creator = MakeStrong<CWinFileCreator>(Root());
  creator->Register(m_vfs);
  {
    Strong<CDataStream> file = creator->CreateFile("cfg/a.txt");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->GetPosition(), 6u);  // at the end of what is there
    ASSERT_TRUE(file->Write("+more", 5));
  }
  EXPECT_EQ(Read(*m_vfs, "cfg/a.txt"), "direct+more");
}

TEST_F(FileCreatorTest, RegistersTheCurrentFileSystemAndDropsDeadOnes)
{
  NVFS::SetCurrentVFS(m_vfs);
  Strong<CWinFileCreator> creator = MakeStrong<CWinFileCreator>(Root());
  NVFS::SetCurrentVFS(nullptr);
  EXPECT_EQ(Read(*m_vfs, "cfg/a.txt"), "pack");
  Strong<CDataStream> file = creator->CreateFile("cfg\\a.txt");
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->Write("new", 3));
  file.Reset();
  EXPECT_EQ(Read(*m_vfs, "cfg/a.txt"), "new");

  m_vfs.Reset();  // the creator holds it weakly
  EXPECT_TRUE(creator->DeleteFile("cfg/a.txt"));
}

TEST_F(FileCreatorTest, DeleteAndMoveInvalidateTheirNames)
{
  Strong<CWinFileCreator> creator = MakeStrong<CWinFileCreator>(Root());
  creator->Register(m_vfs);
  Strong<CDataStream> file = creator->CreateFile("cfg/a.txt");
  ASSERT_TRUE(file && file->Write("disk", 4));
  file.Reset();
  EXPECT_EQ(Read(*m_vfs, "cfg/a.txt"), "disk");

  EXPECT_TRUE(creator->DeleteFile("cfg/a.txt"));
  EXPECT_EQ(Read(*m_vfs, "cfg/a.txt"), "pack");
  EXPECT_FALSE(creator->DeleteFile("cfg/a.txt"));

  file = creator->CreateFile("cfg/b.txt");
  ASSERT_TRUE(file && file->Write("moved", 5));
  file.Reset();
  EXPECT_EQ(Read(*m_vfs, "cfg/b.txt"), "moved");
  EXPECT_TRUE(creator->MoveFile("cfg/b.txt", "cfg/a.txt"));
  EXPECT_EQ(Read(*m_vfs, "cfg/a.txt"), "moved");
  EXPECT_FALSE(m_vfs->IsFileExist("cfg/b.txt"));
  EXPECT_FALSE(creator->MoveFile("cfg/b.txt", "cfg/c.txt"));
  EXPECT_EQ(creator->GetFullPath("x/y.txt"), Root() + "x/y.txt");
}

TEST_F(FileCreatorTest, PackedFileIsAZlibStreamThatTheFileSystemInflates)
{
  Strong<CWinFileCreator> creator = MakeStrong<CWinFileCreator>(Root());
  const std::string input = LargeInput();
  {
    Strong<IFileWriter> packed = creator->CreatePackedFile("deep/folder/list.z");
    ASSERT_TRUE(packed);
    ASSERT_TRUE(packed->Write(input.data(), input.size()));
  }
  const std::string onDisk = ReadWholeFile(m_folder / "root/deep/folder/list.z");
  EXPECT_EQ(Inflate(onDisk, MAX_WBITS, input.size()), input);
  Strong<IFileReader> reader = m_vfs->OpenPackedFile("deep/folder/list.z");
  ASSERT_TRUE(reader);
  std::string read(input.size() + 10, '\0');
  read.resize(reader->Read(read.data(), read.size()));
  EXPECT_EQ(read, input);
}

}  // namespace
