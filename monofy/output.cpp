#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "monofy/monofy.h"

namespace monofy {

namespace {

// The signals whose default action ends the process and that a handler can catch.
constexpr int kEnding[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE,
                           SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ};

struct sigaction g_previous[std::size(kEnding)];

// What the handler removes; a plain pointer read and cleared in one step.
std::atomic<const char*> g_created{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

sigset_t ending_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signo : kEnding) sigaddset(&set, signo);
  return set;
}

extern "C" void remove_and_end(int signo) {
  if (const char* path = g_created.exchange(nullptr)) ::unlink(path);
  // The action is the default again and the signal is held until the handler returns, when it
  // ends the process as it would have.
  ::raise(signo);
}

// Holds the ending signals off while a file exists that the handler does not know of yet, or
// no longer should remove.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set = ending_set();
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

[[noreturn]] void cannot_create(const std::string& name, int error) {
  throw Failure("\nImpossibile creare " + name + ": " + std::strerror(error));
}

std::string real_path(const std::string& name) {
  char resolved[PATH_MAX];
  if (::realpath(name.c_str(), resolved) == nullptr) cannot_create(name, errno);
  return resolved;
}

}  // namespace

InterruptCleanup::InterruptCleanup() {
  struct sigaction action {};
  action.sa_handler = remove_and_end;
  action.sa_mask = ending_set();
  action.sa_flags = SA_RESETHAND;
  for (std::size_t i = 0; i < std::size(kEnding); ++i) {
    ::sigaction(kEnding[i], nullptr, &g_previous[i]);
    if (!(g_previous[i].sa_flags & SA_SIGINFO) && g_previous[i].sa_handler == SIG_IGN) continue;
    ::sigaction(kEnding[i], &action, nullptr);
  }
}

InterruptCleanup::~InterruptCleanup() {
  g_created = nullptr;
  for (std::size_t i = 0; i < std::size(kEnding); ++i)
    ::sigaction(kEnding[i], &g_previous[i], nullptr);
}

Output::Output(const std::string& name, bool write) {
  SignalsHeld held;
  int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    file_ = File(fd, name);
    created_ = name;
    g_created = created_.c_str();
    return;
  }
  if (errno != EEXIST) cannot_create(name, errno);

  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) {
    if (errno != ENOENT) cannot_create(name, errno);
    // A link to a file that is not there: the run makes the file it points to.
    fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) cannot_create(name, errno);
    file_ = File(fd, name);
    created_ = real_path(name);
    g_created = created_.c_str();
    return;
  }
  if (S_ISDIR(st.st_mode)) cannot_create(name, EISDIR);
  if (!write) return;

  // Opened for writing even when a temporary takes the data, so a file the user may not write
  // is not replaced either.
  fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) cannot_create(name, errno);
  file_ = File(fd, name);
  if (!S_ISREG(st.st_mode)) return;
  file_ = File();

  // Beside the file itself, so that a link under the output name keeps pointing at the data.
  target_ = real_path(name);
  std::string temp = target_.substr(0, target_.rfind('/') + 1) + ".monofy-XXXXXX";
  fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) cannot_create(name, errno);
  file_ = File(fd, name);
  created_ = std::move(temp);
  g_created = created_.c_str();
  // The owner first: giving a file away clears its set-id bits. Only a privileged user can.
  if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
  }
  ::fchmod(fd, st.st_mode & 07777);
}

Output::~Output() {
  file_ = File();
  if (!created_.empty()) ::unlink(created_.c_str());
  g_created = nullptr;
}

void Output::commit() {
  if (!target_.empty()) {
    // The data is on the disk before the name moves to it, so that a crash leaves one of the
    // two files whole.
    int fd = ::open(created_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
      int error = errno;
      if (fd >= 0) ::close(fd);
      throw Failure("\nErrore di scrittura su " + file_.name() + ": " + std::strerror(error));
    }
    ::close(fd);
  }
  SignalsHeld held;
  if (!target_.empty() && ::rename(created_.c_str(), target_.c_str()) != 0)
    throw Failure("\nErrore di scrittura su " + file_.name() + ": " + std::strerror(errno));
  forget();
}

void Output::keep() {
  file_.close();
  SignalsHeld held;
  forget();
}

void Output::forget() {
  g_created = nullptr;
  created_.clear();
  target_.clear();
}

}  // namespace monofy
