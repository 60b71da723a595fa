#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dos {

// Where the machine's screen goes and its keys and mouse reports come from.
class TerminalPort {
 public:
  virtual ~TerminalPort() = default;
  virtual void write(std::string_view bytes) = 0;
  // Waits at most `wait` for input and returns what has arrived (empty when nothing did).
  virtual std::string read(std::chrono::milliseconds wait) = 0;
  // True once after the terminal was handed back and taken again (a stop, then continuing):
  // what it shows is no longer known.
  virtual bool screen_lost() { return false; }
};

// The terminal hung up or failed.
struct TerminalLost : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Columns and rows of the terminal on fd; false when fd is not a terminal.
bool terminal_size(int fd, int& columns, int& rows);

// Takes over a real terminal: raw input (Ctrl+C still interrupts), mouse button reporting.
// Its modes are put back by restore(), the destructor, and every signal that ends the process
// (interrupt, termination, hang-up, quit, user, alarm, faults, real-time, ...), which then ends
// it as that signal does. A stop signal (TSTP, TTIN, TTOU) puts them back, stops the process,
// and takes the terminal again when it is continued. Only one may exist at a time.
class TtyPort : public TerminalPort {
 public:
  TtyPort(int in_fd, int out_fd);
  ~TtyPort() override;
  TtyPort(const TtyPort&) = delete;
  TtyPort& operator=(const TtyPort&) = delete;

  void write(std::string_view bytes) override;
  std::string read(std::chrono::milliseconds wait) override;
  bool screen_lost() override;
  // Mouse reporting off, cursor shown, the saved modes back; input not yet read is discarded.
  void restore();

 private:
  int in_;
  int out_;
  bool active_ = false;
};

}  // namespace dos
