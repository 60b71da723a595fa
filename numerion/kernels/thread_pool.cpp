#include "numerion/kernels/thread_pool.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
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

// A call of ParallelFor: its pieces are claimed one at a time by whoever takes part.
struct Job {
  const std::function<void(size_t)>* f;
  size_t n;
  Job* parent;  // the job one of whose pieces made this one
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};  // then the pieces left are skipped
  size_t finished = 0;              // under the pool's lock, as are the rest
  int helpers = 0;
  bool waiting = false;  // its caller waits for it
  std::exception_ptr error;
  std::condition_variable wake;  // for its caller: done, or a job under it to help with

  bool Open() const { return next.load(std::memory_order_relaxed) < n; }
  bool Done() const { return finished == n && helpers == 0; }
  bool Under(const Job* j) const {
    for (const Job* x = this; x != nullptr; x = x->parent) {
      if (x == j) return true;
    }
    return false;
  }

  // Runs pieces until none is left unclaimed; returns how many were claimed here.
  size_t Work(std::mutex& mutex) {
    Job* const outer = t_job;
    t_job = this;
    size_t ran = 0;
    for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < n; ++ran) {
      if (failed.load(std::memory_order_relaxed)) continue;
      try {
        (*f)(i);
      } catch (...) {
        std::lock_guard lock(mutex);
        if (!error) error = std::current_exception();
        failed = true;
      }
    }
    t_job = outer;
    return ran;
  }
};

// About 20 microseconds of waiting for work before a worker sleeps.
constexpr int kSpins = 4000;

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// The workers take any job with pieces left, the latest first (nested jobs come after the ones
// they serve). A caller waiting for its job helps only with the jobs under it: a thread never
// runs unrelated work in the middle of its own, which may hold caches of that thread.
class Pool {
 public:
  // Starts workers until there are enough for count threads in all.
  void Grow(size_t count) {
    std::lock_guard lock(mutex_);
    while (workers_ + 1 < count) {
      std::thread(&Pool::Serve, this).detach();
      ++workers_;
    }
  }

  void Run(Job& job) {
    std::unique_lock lock(mutex_);
    jobs_.push_back(&job);
    for (Job* a = job.parent; a != nullptr; a = a->parent) {
      if (a->waiting) a->wake.notify_one();
    }
    pushed_.fetch_add(1, std::memory_order_release);
    for (size_t i = 0; i + 1 < job.n && i < sleeping_; ++i) wake_.notify_one();
    lock.unlock();
    size_t ran = job.Work(mutex_);
    lock.lock();
    job.finished += ran;
    std::erase(jobs_, &job);
    job.waiting = true;
    while (true) {
      Job* under = nullptr;
      job.wake.wait(lock, [&] { return job.Done() || (under = Below(job)) != nullptr; });
      if (under == nullptr) break;
      ++under->helpers;
      lock.unlock();
      ran = under->Work(mutex_);
      lock.lock();
      Finish(*under, ran);
    }
  }

  std::mutex& mutex() { return mutex_; }

  // In a child of fork, whose only thread is the one that forked (holding the lock).
  void Reset() {
    new (&mutex_) std::mutex;
    new (&wake_) std::condition_variable;
    jobs_.clear();
    workers_ = busy_ = sleeping_ = 0;
  }

 private:
  Job* Pick() {
    if (busy_ + 1 >= Count()) return nullptr;
    for (auto it = jobs_.rbegin(); it != jobs_.rend(); ++it) {
      if ((*it)->Open()) return *it;
    }
    return nullptr;
  }

  Job* Below(const Job& job) {
    for (auto it = jobs_.rbegin(); it != jobs_.rend(); ++it) {
      if ((*it)->Open() && (*it)->Under(&job)) return *it;
    }
    return nullptr;
  }

  void Finish(Job& job, size_t ran) {
    --job.helpers;
    job.finished += ran;
    if (job.Done() && job.waiting) job.wake.notify_one();
  }

  void Serve() {
    t_worker = true;
    std::unique_lock lock(mutex_);
    while (true) {
      Job* job = Pick();
      if (job == nullptr) {
        // Jobs come in quick succession during a long product: a short wait for the next one
        // without sleeping saves waking up, which takes longer than many a piece.
        const uint64_t seen = pushed_.load(std::memory_order_acquire);
        lock.unlock();
        for (int spin = 0; spin < kSpins && pushed_.load(std::memory_order_acquire) == seen;
             ++spin) {
          Pause();
        }
        lock.lock();
        job = Pick();
      }
      if (job == nullptr) {
        ++sleeping_;
        wake_.wait(lock, [&] { return (job = Pick()) != nullptr; });
        --sleeping_;
      }
      ++job->helpers;
      ++busy_;
      lock.unlock();
      const size_t ran = job->Work(mutex_);
      lock.lock();
      --busy_;
      Finish(*job, ran);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;  // for the workers
  std::vector<Job*> jobs_;
  size_t workers_ = 0;
  size_t busy_ = 0;
  size_t sleeping_ = 0;
  std::atomic<uint64_t> pushed_{0};  // jobs so far
};

// Never destroyed: detached workers wait on it to the end of the process. A child of fork has
// none of the workers, and the lock may have been held by one of them: the child's pool starts
// afresh.
Pool* g_pool = nullptr;

void LockForFork() {
  if (g_pool != nullptr) g_pool->mutex().lock();
}
void UnlockAfterFork() {
  if (g_pool != nullptr) g_pool->mutex().unlock();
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
