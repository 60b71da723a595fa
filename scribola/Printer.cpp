#include "scribola/Printer.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <ctime>

extern char** environ;

namespace scribola {
namespace {

constexpr size_t kMaxReason = 4096;

std::string ErrnoText(int err) {
  return std::strerror(err);
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

// A reader that went away must show up as EPIPE, not end the program: SIGPIPE is held back on
// this thread while writing and any one raised here is taken off again.
class PipeSignalGuard {
 public:
  PipeSignalGuard() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~PipeSignalGuard() {
    sigset_t pending;
    sigpending(&pending);
    if (!wasPending_ && sigismember(&pending, SIGPIPE) == 1) {
      timespec zero{0, 0};
      while (sigtimedwait(&pipe_, nullptr, &zero) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  PipeSignalGuard(const PipeSignalGuard&) = delete;
  PipeSignalGuard& operator=(const PipeSignalGuard&) = delete;

 private:
  sigset_t pipe_, old_;
  bool wasPending_ = false;
};

// Starts the spooler with `in` as its standard input and `err` as its standard error. Returns
// the spawn error (ENOENT when the program is not on PATH).
int StartSpooler(const std::vector<std::string>& argv, int in, int err, pid_t& pid) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, pipeDefault;
  sigemptyset(&none);
  sigemptyset(&pipeDefault);
  sigaddset(&pipeDefault, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &pipeDefault);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

// Feeds the data to the spooler while collecting what it says on standard error.
PrintOutcome FeedSpooler(std::string_view data, pid_t pid, int& in, int& err,
                         const std::string& name) {
  PrintOutcome out{false, name, {}};
  std::string said;
  int writeError = 0;
  size_t done = 0;
  {
    PipeSignalGuard guard;
    if (data.empty()) CloseFd(in);
    while (in >= 0 || err >= 0) {
      pollfd fds[2];
      nfds_t n = 0;
      if (in >= 0) fds[n++] = {in, POLLOUT, 0};
      if (err >= 0) fds[n++] = {err, POLLIN, 0};
      if (poll(fds, n, -1) < 0) {
        if (errno == EINTR) continue;
        writeError = errno;
        break;
      }
      for (nfds_t k = 0; k < n; ++k) {
        if (fds[k].revents == 0) continue;
        if (fds[k].fd == in) {
          ssize_t w = write(in, data.data() + done, data.size() - done);
          if (w >= 0) {
            done += static_cast<size_t>(w);
            if (done == data.size()) CloseFd(in);
          } else if (errno != EINTR && errno != EAGAIN) {
            writeError = errno;
            CloseFd(in);
          }
        } else {
          char buf[1024];
          ssize_t r = read(err, buf, sizeof buf);
          if (r > 0) {
            if (said.size() < kMaxReason) said.append(buf, static_cast<size_t>(r));
          } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
            CloseFd(err);
          }
        }
      }
    }
  }
  CloseFd(in);
  CloseFd(err);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      out.reason = ErrnoText(errno);
      return out;
    }
  }
  said = Trimmed(said.substr(0, kMaxReason));
  bool exitedWell = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (exitedWell && writeError == 0 && done == data.size()) {
    out.ok = true;
    return out;
  }
  if (!said.empty()) {
    out.reason = said;
  } else if (WIFSIGNALED(status)) {
    out.reason = "terminato dal segnale " + std::to_string(WTERMSIG(status));
  } else if (!exitedWell) {
    out.reason = "stato di uscita " + std::to_string(WEXITSTATUS(status));
  } else {
    out.reason = ErrnoText(writeError);
  }
  return out;
}

PrintOutcome WriteDevice(std::string_view data, const std::string& device) {
  PrintOutcome out{false, device, {}};
  // No O_CREAT: a missing device must not turn into a file.
  int fd = open(device.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    out.reason = ErrnoText(errno);
    return out;
  }
  size_t done = 0;
  while (done < data.size()) {
    ssize_t w = write(fd, data.data() + done, data.size() - done);
    if (w >= 0) {
      done += static_cast<size_t>(w);
    } else if (errno != EINTR) {
      out.reason = ErrnoText(errno);
      close(fd);
      return out;
    }
  }
  if (close(fd) != 0 && errno != EINTR) {
    out.reason = ErrnoText(errno);
    return out;
  }
  out.ok = true;
  return out;
}

}  // namespace

std::string PrintJob(std::string_view heading, std::string_view text) {
  std::string job(heading);
  job += "\r\n\r\n";
  job += text;
  job += "\r\n";
  return job;
}

PrintOutcome PrintBytes(std::string_view data, const PrinterPorts& ports) {
  if (!ports.spooler.empty()) {
    int in[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0) return {false, ports.spooler[0], ErrnoText(errno)};
    if (pipe2(err, O_CLOEXEC) != 0) {
      int e = errno;
      close(in[0]);
      close(in[1]);
      return {false, ports.spooler[0], ErrnoText(e)};
    }
    pid_t pid = -1;
    int rc = StartSpooler(ports.spooler, in[0], err[1], pid);
    close(in[0]);
    close(err[1]);
    if (rc == 0) {
      // Never block on a full pipe: the spooler's complaints must still be read meanwhile.
      fcntl(in[1], F_SETFL, fcntl(in[1], F_GETFL) | O_NONBLOCK);
      return FeedSpooler(data, pid, in[1], err[0], ports.spooler[0]);
    }
    close(in[1]);
    close(err[0]);
    // Only a spooler that is not installed sends the job to the port; any other failure to
    // start it is the spooler's failure.
    if (rc != ENOENT) return {false, ports.spooler[0], ErrnoText(rc)};
  }
  PrintOutcome out = WriteDevice(data, ports.device);
  if (!out.ok && !ports.spooler.empty())
    out.reason += "; " + ports.spooler[0] + ": " + ErrnoText(ENOENT);
  return out;
}

}  // namespace scribola
