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
constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP};

// What a signal handler needs to put the terminal back; set while a TtyPort is active.
volatile sig_atomic_t g_active = 0;
int g_in = -1;
int g_out = -1;
termios g_saved{};
struct sigaction g_old_actions[std::size(kFatalSignals)];

void put_back_modes() {
  // Only async-signal-safe calls here: it also runs inside the signal handler.
  ssize_t ignored = ::write(g_out, kMouseOff, sizeof kMouseOff - 1);
  (void)ignored;
  tcsetattr(g_in, TCSAFLUSH, &g_saved);
}

void on_fatal_signal(int sig) {
  if (g_active) {
    g_active = 0;
    put_back_modes();
  }
  // The handler was installed with SA_RESETHAND: this ends the process as the signal does.
  raise(sig);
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
  g_active = 1;
  active_ = true;
  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (size_t i = 0; i < std::size(kFatalSignals); ++i)
    sigaction(kFatalSignals[i], &action, &g_old_actions[i]);
  // TCSANOW keeps what was typed before start: it is read like any later input.
  tcsetattr(in_, TCSANOW, &raw);
  write(kMouseOn);
}

TtyPort::~TtyPort() {
  restore();
}

void TtyPort::restore() {
  if (!active_) return;
  active_ = false;
  // Block the signals so the handler cannot restore a second time halfway through.
  sigset_t block, old;
  sigemptyset(&block);
  for (int sig : kFatalSignals) sigaddset(&block, sig);
  sigprocmask(SIG_BLOCK, &block, &old);
  if (g_active) {
    g_active = 0;
    put_back_modes();
  }
  for (size_t i = 0; i < std::size(kFatalSignals); ++i)
    sigaction(kFatalSignals[i], &g_old_actions[i], nullptr);
  sigprocmask(SIG_SETMASK, &old, nullptr);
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
