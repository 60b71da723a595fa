#pragma once

// A terminal for tests: records what is written and hands out scripted input, one string per
// read.

#include <chrono>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

#include "dostools/dos/TtyPort.h"

namespace dos::testing {

class FakePort : public TerminalPort {
 public:
  void write(std::string_view bytes) override { written += bytes; }
  std::string read(std::chrono::milliseconds wait) override {
    ++reads;
    if (wait.count() > 0) ++waiting_reads;
    if (input.empty()) return {};
    std::string next = input.front();
    input.pop_front();
    return next;
  }

  bool screen_lost() override { return std::exchange(lost, false); }

  std::deque<std::string> input;
  bool lost = false;  // as after a stop and continuing
  std::string written;
  int reads = 0;
  int waiting_reads = 0;
};

}  // namespace dos::testing
