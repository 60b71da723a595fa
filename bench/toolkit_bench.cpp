// Filling a number box: a result of a million digits must show at once.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "toolkit/Toolkit.h"

namespace {

constexpr tk::ControlSpec kControls[] = {
    {tk::ControlKind::MultiLineTextBox, "Text1", "", 120, 240, 2655, 1095, 0},
};

void BM_SetTextOfDigits(benchmark::State& state) {
  tk::Form form(
      {.caption = "bench", .clientWidth = 6120, .clientHeight = 6555, .controls = kControls});
  form.Show();
  std::string digits(static_cast<size_t>(state.range(0)), '7');
  for (auto _ : state) {
    form["Text1"].SetText(digits);
    benchmark::DoNotOptimize(form["Text1"].Text());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SetTextOfDigits)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  tk::Application app(argc, argv, "bench");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
