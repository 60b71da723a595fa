// Stopping long work on request: the window sets a process-wide flag from its own thread, and the
// long loops of the kernels look at it where nothing they were given is half-written, throwing
// Stopped when it is set. Only scratch space and results not yet handed back are then lost.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>

namespace bigarith::kernels {

// What a kernel throws when it finds a stop asked for: not a failure of memory or arithmetic.
class Stopped : public std::exception {
 public:
  const char* what() const noexcept override { return "stopped on request"; }
};

namespace stop_detail {
// 0: run on; 1: stop at the next check; 2: counting checks down (tests).
extern std::atomic<int> g_state;
[[noreturn, gnu::cold]] void Stop();
[[gnu::cold]] void CountDown();
}  // namespace stop_detail

// Any thread: the next check anywhere throws Stopped, until ClearStop.
void RequestStop();
void ClearStop();
bool StopRequested();

// Throws Stopped when a stop has been asked for. One relaxed load when none has: cheap enough
// for a loop whose step does a few dozen multiplications.
inline void CheckStop() {
  if (stop_detail::g_state.load(std::memory_order_relaxed) != 0) [[unlikely]] {
    stop_detail::CountDown();
  }
}

// For tests: the n-th check from now (n >= 1) asks for the stop and throws, so a test can stop
// work at each point in turn.
void StopAtCheck(uint64_t n);

}  // namespace bigarith::kernels
