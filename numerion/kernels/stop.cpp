#include "numerion/kernels/stop.h"

namespace bigarith::kernels {

namespace stop_detail {

std::atomic<int> g_state{0};
std::atomic<uint64_t> g_countdown{0};

void Stop() {
  throw Stopped();
}

void CountDown() {
  if (g_state.load(std::memory_order_relaxed) == 2 &&
      g_countdown.fetch_sub(1, std::memory_order_relaxed) > 1) {
    return;
  }
  g_state.store(1, std::memory_order_relaxed);
  Stop();
}

}  // namespace stop_detail

void RequestStop() {
  stop_detail::g_state.store(1, std::memory_order_relaxed);
}

void ClearStop() {
  stop_detail::g_state.store(0, std::memory_order_relaxed);
}

bool StopRequested() {
  return stop_detail::g_state.load(std::memory_order_relaxed) == 1;
}

void StopAtCheck(uint64_t n) {
  stop_detail::g_countdown.store(n, std::memory_order_relaxed);
  stop_detail::g_state.store(2, std::memory_order_relaxed);
}

}  // namespace bigarith::kernels
