// Wall time of the monofy binary on a 1 GiB input held in the page cache, next to cp of the
// same file: the copy reads all of it and writes half, so cp is the floor to compare with. The
// "replace" runs find the output of the previous run in place: the new data goes to a temporary
// that is synced to the disk and renamed over it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace fs = std::filesystem;

extern char** environ;

namespace {

constexpr std::size_t kInputBytes = std::size_t{1} << 30;
fs::path g_dir;

fs::path input() {
  return g_dir / "song.wav";
}

// Runs a program with standard output discarded; returns its exit status.
int spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
    waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void make_input() {
  std::vector<unsigned char> chunk(std::size_t{1} << 20);
  for (std::size_t i = 0; i < chunk.size(); ++i)
    chunk[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
  std::FILE* f = std::fopen(input().c_str(), "wb");
  for (std::size_t done = 0; done < kInputBytes; done += chunk.size())
    std::fwrite(chunk.data(), 1, chunk.size(), f);
  std::fclose(f);
  // Read it once so every run starts from the page cache.
  spawn({"cat", input().string()});
}

void run_timed(benchmark::State& state, std::vector<std::string> args, const fs::path& output,
               bool replace = false) {
  if (replace && spawn(args) != 0) state.SkipWithError("command failed");
  for (auto _ : state) {
    if (!replace) {
      state.PauseTiming();
      fs::remove(output);
      state.ResumeTiming();
    }
    if (spawn(args) != 0) state.SkipWithError("command failed");
  }
  fs::remove(output);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kInputBytes));
}

void BM_cp(benchmark::State& state) {
  run_timed(state, {"cp", input().string(), (g_dir / "copy.wav").string()}, g_dir / "copy.wav");
}

void BM_monofy(benchmark::State& state, const char* option) {
  run_timed(state, {MONOFY_BINARY, input().string(), option}, g_dir / "_ong.wav");
}

void BM_monofy_replace(benchmark::State& state, const char* option) {
  run_timed(state, {MONOFY_BINARY, input().string(), option}, g_dir / "_ong.wav", true);
}

BENCHMARK(BM_cp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_monofy, mix, "-mix")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_monofy, left, "-l")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_monofy, right, "-r")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_monofy_replace, mix, "-mix")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::string pattern = (fs::temp_directory_path() / "monofy_bench_XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  g_dir = pattern;
  make_input();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(g_dir);
  return 0;
}
