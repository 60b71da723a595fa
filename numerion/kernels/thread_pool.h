// One small pool of worker threads for the whole process, for the kernels on long operands.
//
// Work is split into independent pieces that write disjoint results, so what comes out never
// depends on how many threads ran it. With one thread every call runs inline, in order.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace bigarith::kernels::threads {

// How many threads the kernels may use, the caller's included: NUMERION_THREADS when it holds a
// positive count, otherwise the cores this process may run on.
size_t Count();

// Sets the count for the rest of the process; 0 goes back to the default. Not to be called
// while a kernel runs on other threads.
void SetCount(size_t n);

// The cores the process may use: its CPU affinity, lowered by a cgroup CPU quota if one is set.
size_t AvailableCores();

// The quota from a cgroup v2 cpu.max ("max 100000" or "150000 100000") or from cgroup v1's
// cfs_quota_us and cfs_period_us, in CPUs, rounded up; nothing when there is no limit or the
// text does not parse.
std::optional<size_t> QuotaFromCpuMax(std::string_view cpu_max);
std::optional<size_t> QuotaFromCfs(std::string_view quota_us, std::string_view period_us);

// Calls f(0) .. f(n - 1), on as many threads as are free, and returns when all have returned.
// The caller runs f(0) itself, and maybe others. An exception from one of them is passed on once
// those under way have finished (the first one caught, if several throw); the rest are skipped.
void ParallelFor(size_t n, const std::function<void(size_t)>& f);

// Cuts 0 .. n into ranges of at least grain (fewer when few threads run) and calls f(begin, end)
// on each, as ParallelFor does.
void ParallelRanges(size_t n, size_t grain, const std::function<void(size_t, size_t)>& f);

// Runs a (on the calling thread) and b, maybe at the same time.
void Both(const std::function<void()>& a, const std::function<void()>& b);

// Whether this thread is one of the pool's workers (they keep no large caches of their own).
bool OnWorker();

}  // namespace bigarith::kernels::threads
