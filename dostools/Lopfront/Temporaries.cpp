#include "dostools/Lopfront/Temporaries.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace lopfront {
namespace {

// The signals whose default action ends the process and that a program may catch. Faults
// (segmentation, bus, ...) are left alone: after one nothing is known to be sound.
constexpr int kEnding[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGPIPE, SIGALRM,
                           SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR};

// What the handler reads: set only while the signals are held, so it never sees half a name.
char g_paths[Temporaries::kSlots][PATH_MAX];
volatile sig_atomic_t g_used[Temporaries::kSlots] = {};
struct sigaction g_previous[std::size(kEnding)];
bool g_caught[std::size(kEnding)] = {};

void on_ending_signal(int sig) {
  for (int i = 0; i < Temporaries::kSlots; ++i) {
    if (g_used[i]) ::unlink(g_paths[i]);
  }
  // Installed with SA_RESETHAND: once this returns, the signal ends the process as it would have.
  ::raise(sig);
}

sigset_t ending_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kEnding) sigaddset(&set, sig);
  return set;
}

}  // namespace

// Holds the ending signals back for the life of the object.
class Temporaries::HoldSignals {
 public:
  HoldSignals() {
    const sigset_t set = ending_set();
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~HoldSignals() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  HoldSignals(const HoldSignals&) = delete;
  HoldSignals& operator=(const HoldSignals&) = delete;

 private:
  sigset_t old_;
};

Temporaries::Temporaries() {
  // A file-size limit reached is reported as a full disk, not a reason to end.
  ::signal(SIGXFSZ, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = on_ending_signal;
  action.sa_mask = ending_set();
  action.sa_flags = SA_RESETHAND;
  for (std::size_t i = 0; i < std::size(kEnding); ++i) {
    struct sigaction now {};
    sigaction(kEnding[i], nullptr, &now);
    if (now.sa_handler == SIG_IGN) continue;  // nohup and the like
    g_caught[i] = sigaction(kEnding[i], &action, &g_previous[i]) == 0;
  }
}

Temporaries::~Temporaries() {
  const HoldSignals hold;
  for (int i = 0; i < kSlots; ++i) g_used[i] = 0;
  for (std::size_t i = 0; i < std::size(kEnding); ++i) {
    if (g_caught[i]) sigaction(kEnding[i], &g_previous[i], nullptr);
    g_caught[i] = false;
  }
}

dos::FileResult<dos::FileHandle> Temporaries::create(int slot, const std::string& path) {
  if (path.size() >= sizeof g_paths[slot]) {
    dos::FileResult<dos::FileHandle> r;
    r.error = dos::FileError::PathNotFound;
    r.sys_error = ENAMETOOLONG;
    return r;
  }
  const HoldSignals hold;
  std::memcpy(g_paths[slot], path.c_str(), path.size() + 1);
  const auto created = dos::create_file(path.c_str(), 0);
  g_used[slot] = created.ok() ? 1 : 0;
  return created;
}

bool Temporaries::rename_to(int slot, const std::string& to) {
  int error = 0;
  {
    const HoldSignals hold;
    if (::rename(g_paths[slot], to.c_str()) == 0) {
      g_used[slot] = 0;
    } else {
      error = errno;
    }
  }
  errno = error;
  return error == 0;
}

void Temporaries::remove(int slot) {
  const HoldSignals hold;
  if (g_used[slot]) ::unlink(g_paths[slot]);
  g_used[slot] = 0;
}

void Temporaries::forget(int slot) {
  g_used[slot] = 0;
}

}  // namespace lopfront
