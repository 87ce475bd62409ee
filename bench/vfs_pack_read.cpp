// Reading every file of a 5000-file tree through CWinVFS::OpenFile from a stored pack and from a deflated
// pack, against reading the same files from a folder (through the same file system, and with plain
// open/read/close). Prints the ratios. Stored members are views of the mapped pack, never copies.
#include "nstl/StrProc.h"
#include "vfs/WinVFS.h"
#include "vfs/ZipWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 5000;

// The tree, its two packs and the file names, made once.
struct Fixture {
  Fixture()
  {
    std::string pattern = (fs::temp_directory_path() / "kr-bench-vfs-XXXXXX").string();
    base = ::mkdtemp(pattern.data());
    uint32_t state = 1;
    for (int i = 0; i < kFiles; ++i) {
      const std::string name = "pages" + std::to_string(i / 100) + "/file" + std::to_string(i) + ".js";
      fs::create_directories((base / "tree" / name).parent_path());
      std::string content;
      state = state * 1103515245 + 12345;
      const size_t size = 512 + (state >> 8) % 16384;
      while (content.size() < size)
        content += "function f" + std::to_string(content.size() % 977) + "() { return " + std::to_string(i) + "; }\n";
      content.resize(size);
      std::ofstream(base / "tree" / name, std::ios::binary) << content;
      names.push_back(name);
      totalBytes += size;
    }
    std::string error;
    if (!NVFS::PackFolder(base / "tree", base / "stored.pak", NVFS::PackMethod::kStore, &error) ||
        !NVFS::PackFolder(base / "tree", base / "deflated.pak", NVFS::PackMethod::kDeflate, &error)) {
      std::fprintf(stderr, "cannot pack: %s\n", error.c_str());
      std::exit(1);
    }
    fs::create_directories(base / "emptyroot");
  }
  ~Fixture() { fs::remove_all(base); }

  fs::path base;
  std::vector<std::string> names;
  uint64_t totalBytes = 0;
};

Fixture& TheFixture()
{
  static Fixture s_fixture;
  return s_fixture;
}

// Touches one byte per cache line so that every page of the file is read.
uint64_t Touch(const char* bytes, size_t size)
{
  uint64_t sum = 0;
  for (size_t at = 0; at < size; at += 64)
    sum += static_cast<unsigned char>(bytes[at]);
  return sum;
}

void ReadAllThrough(benchmark::State& state, NVFS::CWinVFS& vfs)
{
  Fixture& fixture = TheFixture();
  for (const std::string& name : fixture.names)  // the first lookup of a name compares with the disk
    vfs.OpenFile(name);
  for (auto _ : state) {
    uint64_t sum = 0;
    for (const std::string& name : fixture.names) {
      Strong<CDataStream> stream = vfs.OpenFile(name);
      if (!stream) {
        state.SkipWithError(("missing " + name).c_str());
        return;
      }
      sum += Touch(stream->GetBuffer(), stream->GetSize());
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * fixture.totalBytes));
  state.SetItemsProcessed(int64_t(state.iterations() * fixture.names.size()));
}

void ReadPack(benchmark::State& state, const char* pack)
{
  Fixture& fixture = TheFixture();
  Strong<NVFS::CWinVFS> vfs = MakeStrong<NVFS::CWinVFS>((fixture.base / "emptyroot").string() + "/");
  vfs->AddPack(StrProc::AnsiToWide((fixture.base / pack).string()), 0);
  ReadAllThrough(state, *vfs);
}

void PackStored(benchmark::State& state)
{
  ReadPack(state, "stored.pak");
}

void PackDeflated(benchmark::State& state)
{
  ReadPack(state, "deflated.pak");
}

void FolderThroughVfs(benchmark::State& state)
{
  Strong<NVFS::CWinVFS> vfs = MakeStrong<NVFS::CWinVFS>((TheFixture().base / "tree").string() + "/");
  ReadAllThrough(state, *vfs);
}

void FolderPlainRead(benchmark::State& state)
{
  Fixture& fixture = TheFixture();
  std::vector<std::string> paths;
  for (const std::string& name : fixture.names)
    paths.push_back((fixture.base / "tree" / name).string());
  std::vector<char> buffer(1 << 16);
  for (auto _ : state) {
    uint64_t sum = 0;
    for (const std::string& path : paths) {
      const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      ssize_t count;
      while ((count = ::read(file, buffer.data(), buffer.size())) > 0)
        sum += Touch(buffer.data(), size_t(count));
      ::close(file);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * fixture.totalBytes));
  state.SetItemsProcessed(int64_t(state.iterations() * fixture.names.size()));
}

BENCHMARK(PackStored)->Unit(benchmark::kMillisecond);
BENCHMARK(PackDeflated)->Unit(benchmark::kMillisecond);
BENCHMARK(FolderThroughVfs)->Unit(benchmark::kMillisecond);
BENCHMARK(FolderPlainRead)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override
  {
    for (const Run& run : runs)
      m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatio(const char* label, const char* a, const char* b) const
  {
    if (m_times.count(a) && m_times.count(b) && m_times.at(b) > 0)
      std::printf("%-48s %6.2f\n", label, m_times.at(a) / m_times.at(b));
  }

private:
  std::map<std::string, double> m_times;
};

// Two opens of one stored member must see the same bytes of the mapping.
bool StoredMembersAreViews()
{
  Fixture& fixture = TheFixture();
  Strong<NVFS::CWinVFS> vfs = MakeStrong<NVFS::CWinVFS>((fixture.base / "emptyroot").string() + "/");
  vfs->AddPack(StrProc::AnsiToWide((fixture.base / "stored.pak").string()), 0);
  Strong<CDataStream> first = vfs->OpenFile(fixture.names[0]);
  Strong<CDataStream> second = vfs->OpenFile(fixture.names[0]);
  return first && second && first->GetBuffer() == second->GetBuffer();
}

}  // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  std::printf("%d files, %.1f MiB; stored members served without copying: %s\n", kFiles,
              double(TheFixture().totalBytes) / (1 << 20), StoredMembersAreViews() ? "yes" : "NO");
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\ntime ratios (lower is faster):\n");
  reporter.PrintRatio("stored pack / folder through the same vfs", "PackStored", "FolderThroughVfs");
  reporter.PrintRatio("deflated pack / folder through the same vfs", "PackDeflated", "FolderThroughVfs");
  reporter.PrintRatio("stored pack / plain open+read of the folder", "PackStored", "FolderPlainRead");
  reporter.PrintRatio("deflated pack / plain open+read of the folder", "PackDeflated", "FolderPlainRead");
  benchmark::Shutdown();
  return 0;
}
