// Cost of opening and saving a large file: its line breaks, and making its bytes safe for the box.
#include <benchmark/benchmark.h>

#include <string>

#include "scribola/TextCodec.h"
#include "scribola/TextFile.h"

namespace {

std::string SampleFile(bool accented) {
  std::string line =
      accented ? "perché è così, una riga di prova\r\n" : "a plain ascii line of text\r\n";
  std::string file;
  while (file.size() < (1 << 20)) file += line;
  return file;
}

void BM_WithFinalLineBreak(benchmark::State& state) {
  std::string file = SampleFile(false);
  file.pop_back();
  for (auto _ : state) benchmark::DoNotOptimize(scribola::WithFinalLineBreak(file));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_WithFinalLineBreak);

// An edited Linux file on its way back to disk: every CR LF the box gives becomes LF.
void BM_WithLineBreaks(benchmark::State& state) {
  std::string file = SampleFile(false);
  for (auto _ : state) benchmark::DoNotOptimize(scribola::WithLineBreaks(file, "\n"));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_WithLineBreaks);

void BM_BoxFromBytes(benchmark::State& state) {
  std::string file = SampleFile(state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(scribola::BoxFromBytes(file));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_BoxFromBytes)->Arg(0)->Arg(1);

void BM_CountCharacters(benchmark::State& state) {
  std::string file = SampleFile(true);
  for (auto _ : state) benchmark::DoNotOptimize(scribola::CountCharacters(file));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_CountCharacters);

}  // namespace
