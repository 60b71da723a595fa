#include <benchmark/benchmark.h>

#include <chrono>

#include "dostools/bdapeek/bdapeek.h"
#include "dostools/dos/ScreenRenderer.h"
#include "dostools/dos/testing/FakePort.h"

namespace {

// One pass with the real clock: snapshot, dump, comparison, mouse poll and the frame sent.
void BM_MonitorPass(benchmark::State& state) {
  dos::testing::FakePort port;
  dos::Machine machine(port);
  bdapeek::Monitor monitor(machine);
  monitor.start();
  size_t sent = 0;
  for (auto _ : state) {
    port.written.clear();
    benchmark::DoNotOptimize(monitor.pass());
    sent += port.written.size();
  }
  state.counters["bytes_sent_per_pass"] =
      benchmark::Counter(static_cast<double>(sent) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_MonitorPass);

// The worst frame: every cell changed, as after a scroll.
void BM_FullFrame(benchmark::State& state) {
  dos::TextConsole a, b;
  for (int i = 0; i < 80 * 25; ++i) {
    a.putch(static_cast<char>('A' + i % 26));
    b.putch(static_cast<char>('a' + i % 26));
  }
  dos::ScreenRenderer renderer;
  bool flip = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(renderer.frame(flip ? a : b));
    flip = !flip;
  }
}
BENCHMARK(BM_FullFrame);

}  // namespace
