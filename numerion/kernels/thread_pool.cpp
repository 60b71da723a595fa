#include "numerion/kernels/thread_pool.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace bigarith::kernels::threads {

namespace {

std::optional<long long> Number(std::string_view s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.remove_suffix(1);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  long long v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<size_t> Ratio(long long quota, long long period) {
  if (quota <= 0 || period <= 0) return std::nullopt;
  return static_cast<size_t>(std::max<long long>(1, (quota + period - 1) / period));
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The tightest quota along the cgroup path of this process and its parents (v2), or in the
// v1 cpu controller's directory as mounted here or at the mount's root (containers).
std::optional<size_t> CgroupQuota() {
  std::optional<size_t> best;
  const auto take = [&best](std::optional<size_t> q) {
    if (q && (!best || *q < *best)) best = q;
  };
  std::istringstream lines(ReadText("/proc/self/cgroup"));
  std::string line;
  while (std::getline(lines, line)) {
    // hierarchy-id:controllers:path
    const size_t c1 = line.find(':'), c2 = line.find(':', c1 + 1);
    if (c1 == std::string::npos || c2 == std::string::npos) continue;
    const std::string controllers = line.substr(c1 + 1, c2 - c1 - 1);
    std::string path = line.substr(c2 + 1);
    if (controllers.empty()) {
      while (true) {
        take(QuotaFromCpuMax(ReadText("/sys/fs/cgroup" + path + "/cpu.max")));
        if (path.empty() || path == "/") break;
        path.erase(path.rfind('/'));
      }
      continue;
    }
    std::istringstream names(controllers);
    std::string name;
    bool cpu = false;
    while (std::getline(names, name, ',')) cpu = cpu || name == "cpu";
    if (!cpu) continue;
    for (const std::string& dir :
         {"/sys/fs/cgroup/" + controllers, std::string("/sys/fs/cgroup/cpu")}) {
      for (const std::string& p : {dir + path, dir}) {
        take(QuotaFromCfs(ReadText(p + "/cpu.cfs_quota_us"), ReadText(p + "/cpu.cfs_period_us")));
      }
    }
  }
  return best;
}

size_t DefaultCount() {
  if (const char* env = std::getenv("NUMERION_THREADS")) {
    const std::optional<long long> n = Number(env);
    if (n && *n >= 1) return static_cast<size_t>(std::min<long long>(*n, 1024));
  }
  return AvailableCores();
}

std::atomic<size_t> g_count{0};  // 0 until first asked
thread_local bool t_worker = false;

struct Job;
thread_local Job* t_job = nullptr;  // the job whose piece this thread runs, if any

// A call of ParallelFor: its pieces are claimed one at a time by whoever takes part, with no
// lock: a thread holding an unfinished piece keeps the job alive, and may claim the next one
// before it counts its own as finished.
struct Job {
  const std::function<void(size_t)>* f = nullptr;
  size_t n = 0;
  Job* parent = nullptr;  // the job one of whose pieces made this one
  uint64_t order = 0;     // later jobs first: nested ones come after those they serve
  std::atomic<size_t> next{0};
  std::atomic<size_t> finished{0};
  std::atomic<bool> failed{false};  // then the pieces left are skipped
  std::exception_ptr error;         // the first one's, written before its piece is counted

  bool Under(const Job* j) const {
    for (const Job* x = this; x != nullptr; x = x->parent) {
      if (x == j) return true;
    }
    return false;
  }

  // Runs piece i, claimed here, and the next ones until none is left. The job may be gone as
  // soon as the last of them is counted.
  void RunFrom(size_t i) {
    Job* const outer = t_job;
    t_job = this;
    const size_t count = n;
    while (true) {
      if (!failed.load(std::memory_order_relaxed)) {
        try {
          (*f)(i);
        } catch (...) {
          if (!failed.exchange(true)) error = std::current_exception();
        }
      }
      const size_t k = next.fetch_add(1, std::memory_order_relaxed);
      finished.fetch_add(1, std::memory_order_release);
      if (k >= count) break;
      i = k;
    }
    t_job = outer;
  }
};

// How long an idle worker looks for work before it sleeps, and how long a caller waiting for the
// pieces others run spins before it yields. Jobs come in quick succession during a long
// product, and waking a sleeping thread takes longer than many a piece.
constexpr auto kSpinFor = std::chrono::microseconds(500);
constexpr auto kWaitSpinFor = std::chrono::microseconds(20);

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// The jobs under way sit in slots, which the workers scan without a lock, taking the latest job
// first (nested jobs come after the ones they serve). A slot's users count the threads looking
// at its job before they claim a piece; a caller frees its slot and waits for them to leave
// before its job ends. With more jobs under way than slots, the rest run inline on their
// callers. A caller waiting for its job helps only with the jobs under it: a thread never runs
// unrelated work in the middle of its own, which may hold caches of that thread.
constexpr size_t kSlots = 64;

class Pool {
 public:
  // Starts workers until there are enough for count threads in all.
  void Grow(size_t count) {
    if (workers_.load(std::memory_order_acquire) + 1 >= count) return;
    std::lock_guard lock(grow_mutex_);
    while (workers_.load(std::memory_order_relaxed) + 1 < count) {
      std::thread(&Pool::Serve, this).detach();
      workers_.fetch_add(1, std::memory_order_release);
    }
  }

  void Run(Job& job) {
    // The first piece is the caller's before any worker sees the job: callers put there the
    // work that should stay with their own caches.
    const size_t first = job.next.fetch_add(1, std::memory_order_relaxed);
    Slot* slot = Publish(job);
    if (slot == nullptr) {
      job.RunFrom(first);
      return;
    }
    // No more sleepers woken than the job has pieces for others: a short job on a busy machine
    // does not pay for waking every core.
    if (const int sleeping = sleeping_.load(); sleeping > 0) {
      std::lock_guard lock(sleep_mutex_);
      if (job.n - 1 >= static_cast<size_t>(sleeping)) {
        sleep_.notify_all();
      } else {
        for (size_t i = 1; i < job.n; ++i) sleep_.notify_one();
      }
    }
    job.RunFrom(first);
    Close(*slot, job.order);
    slot->job.store(nullptr);
    // Pieces still running elsewhere: help with the jobs they made meanwhile.
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; job.finished.load(std::memory_order_acquire) != job.n; ++round) {
      if (TryWork(&job)) continue;
      if (round >= 64 && std::chrono::steady_clock::now() - start > kWaitSpinFor) {
        std::this_thread::yield();
      } else {
        Pause();
      }
    }
    while (slot->users.load() != 0) Pause();
  }

  // In a child of fork, whose only thread is the one that forked.
  void Reset() {
    new (&grow_mutex_) std::mutex;
    new (&sleep_mutex_) std::mutex;
    new (&sleep_) std::condition_variable;
    for (Slot& s : slots_) {
      s.job.store(nullptr);
      s.order.store(0);
      s.users.store(0);
    }
    used_ = 0;
    workers_ = 0;
    busy_ = 0;
    sleeping_ = 0;
  }

  std::mutex& grow_mutex() { return grow_mutex_; }

 private:
  struct Slot {
    std::atomic<Job*> job{nullptr};
    std::atomic<uint64_t> order{0};  // the job's while it has pieces to claim, else 0
    std::atomic<int> users{0};
  };

  Slot* Publish(Job& job) {
    job.order = order_.fetch_add(1) + 1;
    for (size_t i = 0; i < kSlots; ++i) {
      Slot& s = slots_[i];
      Job* empty = nullptr;
      if (s.users.load() == 0 && s.job.compare_exchange_strong(empty, &job)) {
        s.order.store(job.order);
        for (size_t used = used_.load(); used <= i && !used_.compare_exchange_weak(used, i + 1);) {
        }
        pushed_.fetch_add(1);
        return &s;
      }
    }
    return nullptr;
  }

  static void Close(Slot& s, uint64_t order) { s.order.compare_exchange_strong(order, 0); }

  // Claims a piece of the latest open job (of one under `under` when given) and runs it with
  // those after it; false when there was none. Looking costs only reads of the slots' orders,
  // so idle workers do not pull at the cache lines busy threads write.
  bool TryWork(const Job* under) {
    while (true) {
      Slot* best = nullptr;
      uint64_t best_order = 0;
      const size_t used = used_.load(std::memory_order_relaxed);
      for (size_t i = 0; i < used; ++i) {
        const uint64_t o = slots_[i].order.load(std::memory_order_relaxed);
        if (o > best_order) {
          if (under != nullptr) {
            // Whose job it is needs the job itself.
            Slot& s = slots_[i];
            s.users.fetch_add(1);
            const Job* j = s.job.load();
            const bool mine = j != nullptr && j->order == o && j->Under(under);
            s.users.fetch_sub(1);
            if (!mine) continue;
          }
          best = &slots_[i];
          best_order = o;
        }
      }
      if (best == nullptr) return false;
      best->users.fetch_add(1);
      Job* j = best->job.load();
      if (j == nullptr || j->order != best_order) {
        best->users.fetch_sub(1);
        continue;  // gone meanwhile, or another job took the slot
      }
      const size_t i = j->next.fetch_add(1, std::memory_order_relaxed), n = j->n;
      if (i + 1 >= n) Close(*best, best_order);  // none left: no one need look again
      best->users.fetch_sub(1);  // an unfinished piece keeps the job alive from here
      if (i >= n) continue;
      j->RunFrom(i);
      return true;
    }
  }

  // One more worker may run while fewer than Count() - 1 do (the count may have gone down).
  bool TryWorkAsWorker() {
    if (busy_.fetch_add(1) + 1 >= Count()) {
      busy_.fetch_sub(1);
      return false;
    }
    const bool ran = TryWork(nullptr);
    busy_.fetch_sub(1);
    return ran;
  }

  void Serve() {
    t_worker = true;
    while (true) {
      auto start = std::chrono::steady_clock::now();
      for (int round = 1;; ++round) {
        const uint64_t seen = pushed_.load();
        if (TryWorkAsWorker()) {
          start = std::chrono::steady_clock::now();
          continue;
        }
        if (round % 16 == 0 && std::chrono::steady_clock::now() - start > kSpinFor) {
          std::unique_lock lock(sleep_mutex_);
          sleeping_.fetch_add(1);
          // A job published since `seen` was read is not missed: its caller notifies under
          // the lock once it sees a sleeper.
          sleep_.wait(lock, [&] { return pushed_.load() != seen; });
          sleeping_.fetch_sub(1);
          start = std::chrono::steady_clock::now();
        } else {
          // Yielding, so a busy machine's other threads (ours among them) run rather than this.
          std::this_thread::yield();
        }
      }
    }
  }

  Slot slots_[kSlots];
  std::atomic<size_t> used_{0};  // slots ever taken, from the first
  std::atomic<uint64_t> order_{0};
  std::atomic<uint64_t> pushed_{0};  // jobs published so far
  std::atomic<size_t> workers_{0};
  std::atomic<size_t> busy_{0};
  std::atomic<int> sleeping_{0};
  std::mutex grow_mutex_;
  std::mutex sleep_mutex_;
  std::condition_variable sleep_;
};

// Never destroyed: detached workers wait on it to the end of the process. A child of fork has
// none of the workers: the child's pool starts afresh.
Pool* g_pool = nullptr;

void LockForFork() {
  if (g_pool != nullptr) g_pool->grow_mutex().lock();
}
void UnlockAfterFork() {
  if (g_pool != nullptr) g_pool->grow_mutex().unlock();
}
void ResetInChild() {
  if (g_pool != nullptr) g_pool->Reset();
}

Pool& ThePool() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_pool = new Pool;
    pthread_atfork(LockForFork, UnlockAfterFork, ResetInChild);
  });
  return *g_pool;
}

}  // namespace

std::optional<size_t> QuotaFromCpuMax(std::string_view cpu_max) {
  const size_t space = cpu_max.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::optional<long long> quota = Number(cpu_max.substr(0, space));
  const std::optional<long long> period = Number(cpu_max.substr(space + 1));
  if (!quota || !period) return std::nullopt;  // "max" among them
  return Ratio(*quota, *period);
}

std::optional<size_t> QuotaFromCfs(std::string_view quota_us, std::string_view period_us) {
  const std::optional<long long> quota = Number(quota_us), period = Number(period_us);
  if (!quota || !period) return std::nullopt;
  return Ratio(*quota, *period);  // -1: no limit
}

size_t AvailableCores() {
  size_t cores = 0;
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) cores = static_cast<size_t>(CPU_COUNT(&set));
  if (cores == 0) cores = std::max(1u, std::thread::hardware_concurrency());
  if (const std::optional<size_t> quota = CgroupQuota()) cores = std::min(cores, *quota);
  return cores;
}

size_t Count() {
  size_t n = g_count.load(std::memory_order_relaxed);
  if (n == 0) {
    size_t zero = 0;
    g_count.compare_exchange_strong(zero, DefaultCount());
    n = g_count.load(std::memory_order_relaxed);
  }
  return n;
}

void SetCount(size_t n) {
  g_count.store(n == 0 ? DefaultCount() : n);
}

void ParallelFor(size_t n, const std::function<void(size_t)>& f) {
  const size_t count = Count();
  if (count <= 1 || n <= 1) {
    for (size_t i = 0; i < n; ++i) f(i);
    return;
  }
  Pool& pool = ThePool();
  pool.Grow(count);
  Job job;
  job.f = &f;
  job.n = n;
  job.parent = t_job;
  pool.Run(job);
  if (job.error) std::rethrow_exception(job.error);
}

void ParallelRanges(size_t n, size_t grain, const std::function<void(size_t, size_t)>& f) {
  const size_t count = Count();
  size_t pieces = std::min((n + grain - 1) / std::max<size_t>(grain, 1), 4 * count);
  if (count <= 1 || pieces <= 1) {
    if (n != 0) f(0, n);
    return;
  }
  ParallelFor(pieces, [&](size_t i) { f(n * i / pieces, n * (i + 1) / pieces); });
}

void Both(const std::function<void()>& a, const std::function<void()>& b) {
  ParallelFor(2, [&](size_t i) { i == 0 ? a() : b(); });
}

bool OnWorker() {
  return t_worker;
}

}  // namespace bigarith::kernels::threads
