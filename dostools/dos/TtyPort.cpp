#include "dostools/dos/TtyPort.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace dos {

namespace {

constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1000l\x1b[?25h";

// Signals whose default action is to ignore, or that cannot be caught, need nothing.
bool leaves_process_alone(int sig) {
  return sig == SIGKILL || sig == SIGSTOP || sig == SIGCHLD || sig == SIGCONT || sig == SIGURG ||
         sig == SIGWINCH;
}

bool is_stop_signal(int sig) {
  return sig == SIGTSTP || sig == SIGTTIN || sig == SIGTTOU;
}

// What a signal handler needs to put the terminal back and take it again; set while a TtyPort
// is active.
volatile sig_atomic_t g_active = 0;
volatile sig_atomic_t g_screen_lost = 0;
int g_in = -1;
int g_out = -1;
termios g_saved{};
termios g_raw{};
struct sigaction g_old_actions[NSIG];
bool g_handled[NSIG] = {};
sigset_t g_handled_set;

// Only async-signal-safe calls in these: they also run inside the signal handlers.
void write_raw(const char* bytes, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(g_out, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

void put_back_modes() {
  write_raw(kMouseOff, sizeof kMouseOff - 1);
  tcsetattr(g_in, TCSAFLUSH, &g_saved);
}

void take_over_modes() {
  // TCSANOW keeps what was typed before: it is read like any later input.
  tcsetattr(g_in, TCSANOW, &g_raw);
  write_raw(kMouseOn, sizeof kMouseOn - 1);
}

void on_fatal_signal(int sig) {
  if (g_active) {
    g_active = 0;
    put_back_modes();
  }
  // The handler was installed with SA_RESETHAND: this ends the process as the signal does.
  raise(sig);
}

// Stops as the signal would have, with the terminal in the user's modes meanwhile, and takes
// it over again once continued. Every handled signal waits while this runs, SIGTTOU among
// them, so taking the terminal back works even from the background.
void on_stop_signal(int sig) {
  const int saved_errno = errno;
  const bool ours = g_active;
  if (ours) put_back_modes();
  struct sigaction stop {
  }, mine{};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(sig, &stop, &mine);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, sig);
  raise(sig);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);  // the process stops here until continued
  sigprocmask(SIG_BLOCK, &just_this, nullptr);
  sigaction(sig, &mine, nullptr);
  if (ours && g_active) {
    take_over_modes();
    g_screen_lost = 1;
  }
  errno = saved_errno;
}

}  // namespace

bool terminal_size(int fd, int& columns, int& rows) {
  winsize ws{};
  if (!isatty(fd) || ioctl(fd, TIOCGWINSZ, &ws) != 0) return false;
  columns = ws.ws_col;
  rows = ws.ws_row;
  return true;
}

TtyPort::TtyPort(int in_fd, int out_fd) : in_(in_fd), out_(out_fd) {
  termios saved{};
  if (tcgetattr(in_, &saved) != 0) throw TerminalLost("not a terminal");
  termios raw = saved;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // DOS had no job control: Ctrl+Z is a key like any other.
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;

  g_in = in_;
  g_out = out_;
  g_saved = saved;
  g_raw = raw;
  g_screen_lost = 0;
  g_active = 1;
  active_ = true;

  // Every signal that ends or stops the process by default, real-time ones too; those the
  // process was started ignoring stay ignored.
  sigemptyset(&g_handled_set);
  for (int sig = 1; sig < NSIG; ++sig) {
    g_handled[sig] = false;
    struct sigaction now {};
    if (leaves_process_alone(sig) || sigaction(sig, nullptr, &now) != 0) continue;
    if (now.sa_handler == SIG_IGN) continue;
    sigaddset(&g_handled_set, sig);
  }
  struct sigaction action {};
  action.sa_mask = g_handled_set;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (!sigismember(&g_handled_set, sig)) continue;
    action.sa_handler = is_stop_signal(sig) ? on_stop_signal : on_fatal_signal;
    action.sa_flags = is_stop_signal(sig) ? SA_RESTART : SA_RESETHAND;
    // The C library keeps a few real-time signals for itself and refuses them.
    g_handled[sig] = sigaction(sig, &action, &g_old_actions[sig]) == 0;
  }
  take_over_modes();
}

TtyPort::~TtyPort() {
  restore();
}

void TtyPort::restore() {
  if (!active_) return;
  active_ = false;
  // Block the signals so no handler can restore a second time halfway through.
  sigset_t old;
  sigprocmask(SIG_BLOCK, &g_handled_set, &old);
  if (g_active) {
    g_active = 0;
    put_back_modes();
  }
  for (int sig = 1; sig < NSIG; ++sig) {
    if (g_handled[sig]) sigaction(sig, &g_old_actions[sig], nullptr);
    g_handled[sig] = false;
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

bool TtyPort::screen_lost() {
  if (!g_screen_lost) return false;
  g_screen_lost = 0;
  return true;
}

void TtyPort::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(out_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{out_, POLLOUT, 0};
        poll(&p, 1, -1);
        continue;
      }
      throw TerminalLost(std::string("terminal write: ") + std::strerror(errno));
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

std::string TtyPort::read(std::chrono::milliseconds wait) {
  std::string input;
  int timeout = static_cast<int>(wait.count());
  // After the first bytes, take only what has already arrived.
  for (int rounds = 0; rounds < 64; ++rounds) {
    pollfd p{in_, POLLIN, 0};
    int ready = poll(&p, 1, timeout);
    if (ready < 0 && errno == EINTR) break;
    if (ready <= 0) break;
    if (p.revents & (POLLERR | POLLNVAL)) throw TerminalLost("terminal input failed");
    char buffer[512];
    ssize_t n = ::read(in_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) break;
    if (n <= 0) throw TerminalLost("terminal hung up");
    input.append(buffer, static_cast<size_t>(n));
    timeout = 0;
  }
  return input;
}

}  // namespace dos
