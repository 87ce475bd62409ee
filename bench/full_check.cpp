// The launcher's full check (at its worker's background priority) and fast check over an installation tree
// made by bench/full_check.sh, with the process's peak anonymous memory during the full check. full_check.sh
// runs the competitors (md5sum, the two-core MD5 limit of openssl speed) in the same run and prints the ratios.
//
//   bench_full_check --tree=DIR [Google Benchmark flags]     (DIR holds Profiles/game.version)
#include "gamebase/FullCheck.h"
#include "gamebase/GameVersion.h"
#include "launcher/checks/BackgroundWork.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::string g_root;

// Resident anonymous memory of this process, in bytes (RssAnon of /proc/self/status).
uint64_t AnonymousBytes()
{
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("RssAnon:", 0) == 0)
      return std::stoull(line.substr(8)) * 1024;
  return 0;
}

// Samples the anonymous memory every 10 ms while alive and keeps the peak.
class AnonymousPeak {
public:
  AnonymousPeak() : m_sampler([this] {
    while (!m_done) {
      m_peak = std::max<uint64_t>(m_peak, AnonymousBytes());
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }) {}
  ~AnonymousPeak() { Stop(); }
  uint64_t Stop()
  {
    if (m_sampler.joinable()) {
      m_done = true;
      m_sampler.join();
    }
    return m_peak;
  }

private:
  std::atomic<bool> m_done = false;
  std::atomic<uint64_t> m_peak = 0;
  std::thread m_sampler;
};

Strong<Game::IGameVersion> LoadTree(benchmark::State& state, uint64_t& bytes)
{
  Strong<Game::IGameVersion> version = Game::LoadGameVersion(Game::GameVersionFormat, g_root, "Profiles/game.version", 0);
  if (!version) {
    state.SkipWithError("cannot load the tree's Profiles/game.version");
    return nullptr;
  }
  bytes = 0;
  for (const Strong<Game::GameFolder>& folder : version->GetFolders())
    for (const Strong<Game::Content>& record : folder->m_contents)
      bytes += record->m_size;
  return version;
}

void BM_FullCheck(benchmark::State& state)
{
  uint64_t bytes = 0;
  Strong<Game::IGameVersion> version = LoadTree(state, bytes);
  if (!version)
    return;
  const Game::FullCheckSettings settings{g_root, false, Game::OwnModulesUnder(g_root)};
  AnonymousPeak peak;
  for (auto _ : state) {
    // At the priority the launcher's check worker gives it.
    RunAtBackgroundPriority([&] {
      Game::FullCheckOutcome outcome = Game::FullCheck::Run(*version, settings, [] { return false; }, [](uint32_t) {});
      if (!outcome.m_rip->m_files.empty())
        state.SkipWithError("the tree is damaged");
    });
  }
  state.SetBytesProcessed(int64_t(bytes * state.iterations()));
  state.counters["files"] = version->GetFileCount();
  state.counters["anon_peak_MB"] = double(peak.Stop()) / 1e6;
}

void BM_FastCheck(benchmark::State& state)
{
  uint64_t bytes = 0;
  Strong<Game::IGameVersion> version = LoadTree(state, bytes);
  if (!version)
    return;
  for (auto _ : state) {
    std::string path;
    if (version->Check(path, false) != Game::CheckOk)
      state.SkipWithError(("the tree is damaged at " + path).c_str());
  }
  state.counters["files"] = version->GetFileCount();
}

BENCHMARK(BM_FullCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FastCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--tree=", 7) == 0)
      g_root = std::string(argv[i] + 7) + "/";
  if (g_root.empty()) {
    std::fprintf(stderr, "usage: %s --tree=DIR [benchmark flags] (bench/full_check.sh makes DIR)\n", argv[0]);
    return 2;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
