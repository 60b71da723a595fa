// Cost of opening a large file: splitting it into lines, and making its bytes safe for the box.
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

void BM_TextFromFileBytes(benchmark::State& state) {
  std::string file = SampleFile(false);
  for (auto _ : state) benchmark::DoNotOptimize(scribola::TextFromFileBytes(file));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_TextFromFileBytes);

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
