#include "numerion/bigarith/MemoryBudget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <new>
#include <sstream>
#include <string>

namespace bigarith {

namespace {

constexpr uint64_t kUnlimited = std::numeric_limits<uint64_t>::max();
// Below this a request is left to the allocator: checking costs more than it could save.
constexpr uint64_t kCheckAbove = uint64_t{64} << 20;

uint64_t MemAvailable() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  uint64_t kib = 0;
  std::string unit;
  while (meminfo >> key >> kib) {
    std::getline(meminfo, unit);
    if (key == "MemAvailable:") return kib * 1024;
  }
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long page = sysconf(_SC_PAGESIZE);
  if (pages > 0 && page > 0) return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page);
  return kUnlimited;
}

// A number from a control-group file, or kUnlimited ("max", missing or unreadable).
uint64_t ReadCount(const std::string& path) {
  std::ifstream in(path);
  uint64_t value = 0;
  if (!(in >> value)) return kUnlimited;
  return value;
}

uint64_t CgroupRoom() {
  std::ifstream self("/proc/self/cgroup");
  std::string line;
  uint64_t room = kUnlimited;
  while (std::getline(self, line)) {
    // Version 2: "0::/path". Version 1: "N:memory:/path" (or a list holding memory).
    const auto first = line.find(':');
    const auto second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    std::string limit_file;
    std::string usage_file;
    if (controllers.empty()) {
      limit_file = "/sys/fs/cgroup" + path + "/memory.max";
      usage_file = "/sys/fs/cgroup" + path + "/memory.current";
    } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
      limit_file = "/sys/fs/cgroup/memory" + path + "/memory.limit_in_bytes";
      usage_file = "/sys/fs/cgroup/memory" + path + "/memory.usage_in_bytes";
    } else {
      continue;
    }
    const uint64_t limit = ReadCount(limit_file);
    if (limit == kUnlimited) continue;
    const uint64_t usage = ReadCount(usage_file);
    room = std::min(room, usage == kUnlimited || usage > limit ? 0 : limit - usage);
  }
  return room;
}

uint64_t AddressSpaceRoom() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnlimited;
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0;
  statm >> pages;
  const uint64_t used = pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
}

}  // namespace

uint64_t AvailableMemoryBytes() {
  return std::min({MemAvailable(), CgroupRoom(), AddressSpaceRoom()});
}

void EnsureMemoryFor(uint64_t bytes) {
  if (bytes <= kCheckAbove) return;
  if (bytes > AvailableMemoryBytes()) throw std::bad_alloc();
}

}  // namespace bigarith
