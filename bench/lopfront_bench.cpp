// Chops 1 byte off a 1 GiB file that sits in the page cache, with Lopfront and with
// `tail -c +2 FILE > tmp && mv tmp FILE`. LOPFRONT_BENCH_DIR picks the folder (default: the
// system's temporary folder); the folder's file system decides what a flush to disk costs.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/Programs.h"
#include "testing/ScratchFiles.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFileBytes = std::size_t{1} << 30;

// A scratch folder for one benchmark in LOPFRONT_BENCH_DIR, or in the system's temporary folder.
kit::testing::ScratchDir bench_dir() {
  const char* base = std::getenv("LOPFRONT_BENCH_DIR");
  return kit::testing::ScratchDir(base != nullptr && *base != '\0' ? fs::path(base)
                                                                   : fs::temp_directory_path());
}

// Writes the 1 GiB file afresh and reads it back once so that it is in the page cache.
void make_file(const fs::path& file) {
  std::vector<char> block(std::size_t{1} << 20);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + 7);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) std::abort();
  for (std::size_t done = 0; done < kFileBytes; done += block.size())
    if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) std::abort();
  ::fsync(fd);
  ::close(fd);
  const int in = ::open(file.c_str(), O_RDONLY);
  while (::read(in, block.data(), block.size()) > 0) {
  }
  ::close(in);
}

int run_and_wait(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_Lopfront(benchmark::State& state) {
  const auto scratch = bench_dir();
  const fs::path& dir = scratch.path();
  const fs::path file = dir / "big.bin";
  for (auto _ : state) {
    state.PauseTiming();
    make_file(file);
    state.ResumeTiming();
    // Lopfront works through LOPFRONT.TMP in the current directory: start it there.
    if (run_and_wait({"/bin/sh", "-c", "cd \"$0\" && exec \"$1\" big.bin 1", dir.string(),
                      kit::testing::BuiltProgram("Lopfront").string()}) != 0)
      state.SkipWithError("Lopfront failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

void BM_TailAndMove(benchmark::State& state) {
  const auto scratch = bench_dir();
  const fs::path& dir = scratch.path();
  const fs::path file = dir / "big.bin";
  for (auto _ : state) {
    state.PauseTiming();
    make_file(file);
    state.ResumeTiming();
    if (run_and_wait({"/bin/sh", "-c", "cd \"$0\" && tail -c +2 big.bin > tmp && mv tmp big.bin",
                      dir.string()}) != 0)
      state.SkipWithError("tail and mv failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

BENCHMARK(BM_Lopfront)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TailAndMove)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
