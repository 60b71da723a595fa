#pragma once
// Starting the kit's built programs from tests, with standard input fed and standard output and
// standard error captured apart.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kit::testing {

// The built program `name`: in KIT_BIN_DIR when the test runner sets it, else where this build
// puts its programs.
inline std::filesystem::path BuiltProgram(const std::string& name) {
  const char* dir = std::getenv("KIT_BIN_DIR");
  return std::filesystem::path(dir != nullptr && *dir != '\0' ? dir : KIT_BUILD_BIN_DIR) / name;
}

struct RunOptions {
  std::filesystem::path cwd;               // empty: the test's own
  std::string input;                       // fed to standard input, which is then closed
  std::vector<std::string> environment;    // "NAME=value" added, or "NAME" removed
  std::function<void()> in_child;          // runs in the child just before exec (limits, signals)
};

struct Outcome {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  int signal = 0;   // the signal that ended it, if one did
  std::string out;
  std::string err;
};

// A program started in the background, its streams captured until it ends.
class StartedProgram {
 public:
  StartedProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                 const RunOptions& options = {}) {
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
        ::pipe2(err, O_CLOEXEC) != 0)
      return;
    std::vector<std::string> strings{program.string()};
    strings.insert(strings.end(), args.begin(), args.end());
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], STDIN_FILENO);
      ::dup2(out[1], STDOUT_FILENO);
      ::dup2(err[1], STDERR_FILENO);
      if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
      for (const std::string& e : options.environment) {
        auto eq = e.find('=');
        if (eq == std::string::npos) {
          ::unsetenv(e.c_str());
        } else {
          ::setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
        }
      }
      if (options.in_child) options.in_child();
      std::vector<char*> argv;
      for (auto& s : strings) argv.push_back(s.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    input_ = options.input;
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    ::fcntl(in_, F_SETFL, O_NONBLOCK);
    if (input_.empty()) CloseInput();
  }
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;
  ~StartedProgram() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
  }

  pid_t pid() const { return pid_; }
  void Signal(int signo) const {
    if (pid_ > 0) ::kill(pid_, signo);
  }

  // Reads what the program writes until `done` holds for its standard output or it closes its
  // streams; false when it closed them first.
  bool ReadUntil(const std::function<bool(const std::string& out)>& done) {
    while (!done(outcome_.out)) {
      if (!Pump()) return done(outcome_.out);
    }
    return true;
  }

  // Collects the rest of the output and the exit status.
  Outcome Wait() {
    while (Pump()) {
    }
    if (pid_ > 0 && !waited_) {
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      waited_ = true;
      if (WIFEXITED(status)) outcome_.status = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) outcome_.signal = WTERMSIG(status);
    }
    return outcome_;
  }

 private:
  void CloseInput() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
  }

  // One round of feeding and reading; false once both output streams are closed.
  bool Pump() {
    if (out_ < 0 && err_ < 0) return false;
    pollfd fds[3] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}, {in_, POLLOUT, 0}};
    if (::poll(fds, 3, -1) < 0 && errno != EINTR) return false;
    char buf[65536];
    int* streams[2] = {&out_, &err_};
    std::string* sinks[2] = {&outcome_.out, &outcome_.err};
    for (int i = 0; i < 2; ++i) {
      if (*streams[i] < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(*streams[i], buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(*streams[i]);
        *streams[i] = -1;
      }
    }
    if (in_ >= 0 && fds[2].revents != 0) {
      ssize_t n = ::write(in_, input_.data() + fed_, input_.size() - fed_);
      if (n > 0) fed_ += static_cast<std::size_t>(n);
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || fed_ == input_.size()) CloseInput();
    }
    return true;
  }

  pid_t pid_ = -1;
  bool waited_ = false;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string input_;
  std::size_t fed_ = 0;
  Outcome outcome_;
};

// Runs `program` with `args` to its end.
inline Outcome RunProgram(const std::filesystem::path& program,
                          const std::vector<std::string>& args, const RunOptions& options = {}) {
  StartedProgram started(program, args, options);
  return started.Wait();
}

}  // namespace kit::testing
