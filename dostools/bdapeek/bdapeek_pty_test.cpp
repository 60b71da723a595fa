// The program itself on a pseudo-terminal: what a user's terminal would show and keep.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "dostools/dos/testing/VtScreen.h"
#include "testing/Programs.h"
#include "testing/ScratchFiles.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = 15s;  // generous: the sanitizer build starts slowly on a busy CI
constexpr char kLeftDown[] = "\x1b[<0;30;10M";

std::string program() {
  return kit::testing::BuiltProgram("bdapeek").string();
}

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(std::begin(a.c_cc), std::end(a.c_cc), b.c_cc);
}

// bdapeek started on a fresh pseudo-terminal as a job-control shell starts a program: the
// session's leader (standing for the shell) puts it in a process group of its own, in the
// foreground, waits for it and ends as it ended. Stop signals stop it only because of that
// shell. The test keeps the slave side open too, to look at the terminal's modes and unread
// input, and to write on the terminal as a shell would. A program still running at the end is
// killed and reaped.
class PtyRun {
 public:
  PtyRun(int columns, int rows, const std::string& typed_before_start = "")
      : vt_(std::max(columns, 1), std::max(rows, 1)) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    tcgetattr(slave_, &modes_before_);
    if (!typed_before_start.empty())
      (void)!write(master_, typed_before_start.data(), typed_before_start.size());
    std::string path = program();
    int pid_pipe[2];
    if (pipe2(pid_pipe, O_CLOEXEC) != 0) return;
    shell_ = fork();
    if (shell_ == 0) {
      close(master_);
      login_tty(slave_);
      const rlimit no_core{0, 0};  // the signals that dump core must not leave files here
      setrlimit(RLIMIT_CORE, &no_core);
      pid_t job = fork();
      if (job == 0) {
        setpgid(0, 0);
        ::signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(STDIN_FILENO, getpid());
        ::signal(SIGTTOU, SIG_DFL);
        execl(path.c_str(), "bdapeek", static_cast<char*>(nullptr));
        _exit(127);
      }
      setpgid(job, job);
      (void)!write(pid_pipe[1], &job, sizeof job);
      int status = 0;
      while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
      }
      if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
      ::signal(WTERMSIG(status), SIG_DFL);
      sigset_t all;
      sigfillset(&all);
      sigprocmask(SIG_UNBLOCK, &all, nullptr);
      raise(WTERMSIG(status));
      _exit(128 + WTERMSIG(status));
    }
    close(pid_pipe[1]);
    if (shell_ < 0 || read(pid_pipe[0], &pid_, sizeof pid_) != sizeof pid_) pid_ = -1;
    close(pid_pipe[0]);
  }

  ~PtyRun() {
    if (pid_ > 0 && !exited_) kill(pid_, SIGKILL);
    if (shell_ > 0 && !exited_) waitpid(shell_, nullptr, 0);
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }

  // What a shell writes on the terminal while the program is stopped.
  void write_as_shell(const std::string& bytes) {
    ASSERT_EQ(write(slave_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Reads output until the program is stopped; false if it did not stop in time.
  bool wait_stopped(Clock::duration limit = kPatience) {
    const std::string stat_path = "/proc/" + std::to_string(pid_) + "/stat";
    return read_until(
        [&] {
          std::string stat = kit::testing::ReadBytes(stat_path);
          auto paren = stat.rfind(')');
          return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'T';
        },
        limit);
  }

  bool started() const { return pid_ > 0; }
  void signal(int sig) const { kill(pid_, sig); }
  const dos::testing::VtScreen& screen() const { return vt_; }
  const std::string& output() const { return output_; }
  std::string row(int r) const { return vt_.row_text(r); }

  void send(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Reads the program's output until done() holds; false if it never did in time.
  bool read_until(const std::function<bool()>& done, Clock::duration limit = kPatience) {
    auto deadline = Clock::now() + limit;
    while (!done()) {
      if (Clock::now() > deadline) return false;
      read_some(20);
    }
    return true;
  }

  // Reads output until the program ends; its wait status, or nothing if it did not end in time.
  std::optional<int> wait_exit(Clock::duration limit = kPatience) {
    auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      int status = 0;
      if (waitpid(shell_, &status, WNOHANG) == shell_) {
        exited_ = true;
        while (read_some(50)) {
        }
        return status;
      }
      read_some(20);
    }
    return std::nullopt;
  }

  bool modes_restored() const {
    termios now{};
    tcgetattr(slave_, &now);
    return same_modes(now, modes_before_);
  }

  int unread_input() const {
    int pending = -1;
    ioctl(slave_, FIONREAD, &pending);
    return pending;
  }

 private:
  bool read_some(int wait_ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, wait_ms) <= 0) return false;
    char buffer[4096];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<size_t>(n));
    vt_.feed(std::string_view(buffer, static_cast<size_t>(n)));
    return true;
  }

  dos::testing::VtScreen vt_;
  int master_ = -1;
  int slave_ = -1;
  pid_t shell_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  termios modes_before_{};
  std::string output_;
};

bool shows_first_pass(const PtyRun& run) {
  return run.row(17).rfind("Locazioni variate:", 0) == 0 && run.row(18).rfind("0040:", 0) == 0;
}

// Each pass after the first lists the cursor column, which the previous list moved.
bool shows_later_pass(const PtyRun& run) {
  return run.row(18).rfind("0040:0050; ", 0) == 0;
}

void expect_title_and_dump(const PtyRun& run) {
  EXPECT_EQ(run.row(1).substr(0, 37), "VALORI DELLA ROM-COMMUNICATION-AREA: ");
  EXPECT_EQ(run.row(2), std::string(80, ' '));
  static const std::regex dump_row("([0-9A-F]{2}  ){20}");
  for (int r = 3; r <= 15; ++r) EXPECT_TRUE(std::regex_match(run.row(r), dump_row)) << run.row(r);
  EXPECT_EQ(run.row(3).substr(0, 16), "F8  03  F8  02  ") << "serial port addresses";
  EXPECT_EQ(run.row(16), std::string(80, ' '));
  EXPECT_EQ(run.row(17).substr(0, 19), "Locazioni variate: ");
}

TEST(BdapeekOnATerminal, DrawsPassesUntilAMousePressAndLeavesTheTerminalAsItWas) {
  PtyRun run(80, 25);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.read_until([&] { return shows_later_pass(run); })) << run.output();
  expect_title_and_dump(run);
  EXPECT_TRUE(run.screen().private_mode(1000)) << "mouse button reporting on";
  EXPECT_TRUE(run.screen().private_mode(1006)) << "in the SGR form";

  // Keys do not end the monitor.
  run.send("dir\r");
  run.send("\x1b[A");
  EXPECT_FALSE(run.wait_exit(300ms).has_value());

  run.send(kLeftDown);
  std::optional<int> status = run.wait_exit();
  ASSERT_TRUE(status.has_value()) << "still running after the press";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;

  // The last pass stays on the screen, the cursor after the last entry; then one line break
  // (CR LF from the terminal's own output processing), so the shell starts on a line of its own.
  expect_title_and_dump(run);
  ASSERT_GE(run.output().size(), 2u);
  EXPECT_EQ(run.output().substr(run.output().size() - 2), "\r\n");
  dos::testing::VtScreen before_break(80, 25);
  before_break.feed(run.output().substr(0, run.output().size() - 2));
  EXPECT_EQ(before_break.cursor_row(), 18);
  EXPECT_EQ((before_break.cursor_column() - 1) % 11, 0) << before_break.cursor_column();
  EXPECT_GT(before_break.cursor_column(), 1);
  EXPECT_EQ(run.screen().cursor_row(), 19);
  EXPECT_EQ(run.screen().cursor_column(), 1);
  EXPECT_EQ(run.screen().clears(), 1);

  EXPECT_FALSE(run.screen().private_mode(1000));
  EXPECT_FALSE(run.screen().private_mode(1006));
  EXPECT_TRUE(run.screen().cursor_visible());
  EXPECT_TRUE(run.modes_restored());
  EXPECT_EQ(run.unread_input(), 0) << "typed keys would reach the shell";
}

TEST(BdapeekOnATerminal, AButtonAlreadyDownAtStartGivesOnePass) {
  PtyRun run(80, 25, kLeftDown);
  ASSERT_TRUE(run.started());
  std::optional<int> status = run.wait_exit();
  ASSERT_TRUE(status.has_value()) << run.output();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  expect_title_and_dump(run);
  EXPECT_TRUE(shows_first_pass(run)) << run.row(18);
  EXPECT_EQ(run.row(18).substr(0, 11), "0040:0051; ") << "only the first pass lists the row";
  EXPECT_TRUE(run.modes_restored());
  EXPECT_EQ(run.unread_input(), 0);
}

TEST(BdapeekOnATerminal, SignalsThatEndItLeaveTheTerminalRestored) {
  struct Case {
    const char* name;
    int signal;
    const char* typed;  // sent through the terminal, or nullptr to signal the process
  };
  const Case cases[] = {
      {"Ctrl+C typed", SIGINT, "\x03"},     {"termination", SIGTERM, nullptr},
      {"hang-up", SIGHUP, nullptr},         {"quit", SIGQUIT, nullptr},
      {"user signal 1", SIGUSR1, nullptr},  {"user signal 2", SIGUSR2, nullptr},
      {"alarm", SIGALRM, nullptr},          {"broken pipe", SIGPIPE, nullptr},
      {"abort", SIGABRT, nullptr},          {"segmentation fault", SIGSEGV, nullptr},
      {"CPU time limit", SIGXCPU, nullptr}, {"a real-time signal", SIGRTMIN + 3, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyRun run(100, 30);  // a larger terminal is fine too
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.read_until([&] { return shows_first_pass(run); })) << run.output();
    if (c.typed) {
      run.send(c.typed);
    } else {
      // The handlers are in place before anything is drawn.
      run.signal(c.signal);
    }
    std::optional<int> status = run.wait_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.signal) << *status;
    EXPECT_FALSE(run.screen().private_mode(1000));
    EXPECT_TRUE(run.screen().cursor_visible());
    EXPECT_TRUE(run.modes_restored());
  }
}

TEST(BdapeekOnATerminal, AStopGivesTheTerminalBackAndContinuingTakesItAgain) {
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    SCOPED_TRACE(strsignal(sig));
    PtyRun run(80, 25);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.read_until([&] { return shows_later_pass(run); })) << run.output();

    run.signal(sig);
    ASSERT_TRUE(run.wait_stopped()) << "not stopped";
    EXPECT_TRUE(run.read_until([&] { return !run.screen().private_mode(1000); }, 2s))
        << "mouse reporting left on";
    EXPECT_TRUE(run.screen().cursor_visible());
    EXPECT_TRUE(run.modes_restored());

    // The shell writes over the screen; on continuing, the monitor draws all of it again.
    run.write_as_shell("\x1b[H\x1b[2J$ fg\r\n");
    run.signal(SIGCONT);
    ASSERT_TRUE(run.read_until([&] {
      return run.screen().private_mode(1000) && run.row(1).rfind("VALORI", 0) == 0 &&
             shows_later_pass(run);
    })) << run.output();
    expect_title_and_dump(run);
    EXPECT_FALSE(run.modes_restored()) << "raw input again";

    run.send(kLeftDown);
    std::optional<int> status = run.wait_exit();
    ASSERT_TRUE(status.has_value()) << "still running after the press";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_TRUE(run.modes_restored());
  }
}

TEST(BdapeekOnATerminal, OnATerminalOneRowShortTheTitleIsLeftOut) {
  PtyRun run(80, 24);
  ASSERT_TRUE(run.started());
  // Everything one row up: the dump from row 2, the list from row 17.
  ASSERT_TRUE(run.read_until([&] { return run.row(17).rfind("0040:0050; ", 0) == 0; }))
      << run.output();
  EXPECT_EQ(run.row(1), std::string(80, ' '));
  static const std::regex dump_row("([0-9A-F]{2}  ){20}");
  for (int r = 2; r <= 14; ++r) EXPECT_TRUE(std::regex_match(run.row(r), dump_row)) << run.row(r);
  EXPECT_EQ(run.row(2).substr(0, 16), "F8  03  F8  02  ");
  EXPECT_EQ(run.row(16).substr(0, 19), "Locazioni variate: ");
  EXPECT_EQ(run.output().find("VALORI"), std::string::npos);

  run.send(kLeftDown);
  std::optional<int> status = run.wait_exit();
  ASSERT_TRUE(status.has_value()) << "still running after the press";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_EQ(run.row(16).substr(0, 19), "Locazioni variate: ") << "nothing scrolled";
  EXPECT_TRUE(run.modes_restored());
}

TEST(BdapeekOnATerminal, RefusesATerminalSmallerThan80By24) {
  const std::pair<int, int> sizes[] = {{79, 25}, {80, 23}, {0, 0}};
  for (auto [columns, rows] : sizes) {
    SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
    PtyRun run(columns, rows);
    ASSERT_TRUE(run.started());
    std::optional<int> status = run.wait_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0) << *status;
    EXPECT_NE(run.output().find("almeno 80 colonne e 24 righe"), std::string::npos) << run.output();
    EXPECT_EQ(run.output().find('\x1b'), std::string::npos) << "nothing drawn";
    EXPECT_TRUE(run.modes_restored());
  }
}

TEST(BdapeekOnATerminal, RefusesToRunWhenNotOnATerminal) {
  const auto r = kit::testing::RunProgram(program(), {});
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.out, "") << "nothing drawn";
  EXPECT_EQ(r.err, "bdapeek: va avviato in un terminale (ingresso e uscita).\n");
}

TEST(BdapeekOnATerminal, HelpAndVersionNeedNoTerminal) {
  const std::string help =
      "usage: bdapeek\n"
      "       bdapeek --help | --version\n"
      "\n"
      "Shows the BIOS data area as a hexadecimal table and lists the locations that change,\n"
      "until a mouse button is held down.\n";
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--help"}, help},
      {{"-h"}, help},
      {{"--version"}, "bdapeek " KIT_VERSION "\n"},
      {{"extra", "--version"}, "bdapeek " KIT_VERSION "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const auto r = kit::testing::RunProgram(program(), c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
  // After "--" nothing is an option.
  EXPECT_NE(kit::testing::RunProgram(program(), {"--", "--help"}).status, 0);
}

}  // namespace
