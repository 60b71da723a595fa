#include "netlookup/testing/IsolatedNetwork.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace netlookup::testing {
namespace {

std::string Errno(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

bool WriteSysctl(const char* path, const char* value) {
  std::ofstream f(path);
  f << value;
  f.close();
  return static_cast<bool>(f);
}

// Reads the loopback's flags and, when asked, sets it up.
bool Loopback(bool bringUp) {
  int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  ifreq req{};
  std::strncpy(req.ifr_name, "lo", IFNAMSIZ - 1);
  bool ok = ioctl(s, SIOCGIFFLAGS, &req) == 0;
  if (ok && bringUp) {
    req.ifr_flags |= IFF_UP;
    ok = ioctl(s, SIOCSIFFLAGS, &req) == 0;
  } else if (ok) {
    ok = (req.ifr_flags & IFF_UP) != 0;
  }
  close(s);
  return ok;
}

// Capabilities are per thread: lowering CAP_NET_RAW in the effective set (and raising it
// again later from the permitted set) affects this thread only.
bool SetNetRaw(bool on) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  if (on) {
    data[0].effective |= 1u << CAP_NET_RAW;
  } else {
    data[0].effective &= ~(1u << CAP_NET_RAW);
  }
  return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

bool LoopbackIsUp() {
  return Loopback(false);
}

IsolatedNetwork::IsolatedNetwork(IsolationOptions options) {
  home_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  if (home_ < 0) home_ = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
  if (home_ < 0) {
    failure_ = Errno("cannot keep the current network namespace");
    return;
  }
  if (unshare(CLONE_NEWNET) != 0) {
    failure_ = Errno("cannot make a network namespace (needs CAP_SYS_ADMIN)");
    return;
  }
  entered_ = true;
  if (options.loopbackUp && !Loopback(true)) {
    failure_ = Errno("cannot bring the namespace's loopback up");
  } else if (options.ignoreEchoRequests &&
             !WriteSysctl("/proc/sys/net/ipv4/icmp_echo_ignore_all", "1")) {
    failure_ = "cannot set icmp_echo_ignore_all in the namespace";
  } else if (options.allowPingSockets &&
             !WriteSysctl("/proc/sys/net/ipv4/ping_group_range", "0 2147483647")) {
    failure_ = "cannot set ping_group_range in the namespace";
  } else if (options.withoutRawSockets) {
    rawDropped_ = SetNetRaw(false);
    if (!rawDropped_) failure_ = Errno("cannot drop CAP_NET_RAW");
  }
}

IsolatedNetwork::~IsolatedNetwork() {
  if (rawDropped_) SetNetRaw(true);
  if (entered_) setns(home_, CLONE_NEWNET);
  if (home_ >= 0) close(home_);
}

}  // namespace netlookup::testing
