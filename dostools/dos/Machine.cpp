/*
 * Joins a terminal port to an emulated text screen, BIOS key buffer and mouse. take_input is where
 * they meet: it draws pending changes, reads the port, and hands the parsed events to the key
 * buffer or the mouse. The DOS and mouse calls then answer from that state.
 */
#include "dostools/dos/Machine.h"

#include <algorithm>

namespace dos {

Machine::Machine(TerminalPort& port, Clock clock)
    : port_(port), bios_(console_, std::move(clock)) {}

void Machine::set_video_mode(uint8_t mode) {
  if (mode != 2 && mode != 3) return;
  console_.clear();
  port_.write(renderer_.clear());
}

uint8_t Machine::peek(FarPtr p) const {
  // Real-mode addressing: 0041:0039 is 0x410 + 0x39 = 0x449, which is offset 0x49 in the area at
  // 0x400.
  uint32_t linear = static_cast<uint32_t>(p.seg) * 16 + p.off;
  uint32_t base = static_cast<uint32_t>(kBiosDataSegment) * 16;
  if (linear < base || linear >= base + BiosDataArea::kSize) return 0;
  return bios_.read(static_cast<uint16_t>(linear - base));
}

void Machine::set_terminal_rows(int rows) {
  // 24 rows give first row 2; 25 or more give 1. The new renderer has forgotten what was drawn.
  renderer_ = ScreenRenderer(std::clamp(TextConsole::kRows - rows + 1, 1, TextConsole::kRows));
}

void Machine::flush() {
  if (port_.screen_lost()) port_.write(renderer_.clear());
  std::string changes = renderer_.frame(console_);
  if (!changes.empty()) port_.write(changes);
}

void Machine::take_input(std::chrono::milliseconds wait) {
  flush();
  std::string bytes = port_.read(wait);
  // An empty read means a pause, which settles whether a held escape byte was the Escape key.
  auto events = bytes.empty() ? input_.timeout() : input_.feed(bytes);
  bool lost_key = false;
  for (const InputEvent& e : events) {
    if (e.kind == InputEvent::Kind::Key) {
      if (!bios_.push_key(e.key)) lost_key = true;
    } else if (e.button == kAllButtons) {
      mouse_.release_all();
    } else if (e.pressed) {
      mouse_.press(e.button, e.column, e.row);
    } else {
      mouse_.release(e.button);
    }
  }
  // The BIOS beeps when a key finds the buffer full.
  if (lost_key) port_.write("\a");
}

MousePressInfo Machine::mouse_press_info(uint16_t button) {
  take_input(kInputWait);
  return mouse_.press_info(button);
}

uint8_t Machine::input_status() {
  // The second half of an extended key counts as a waiting character.
  if (pending_scan_ >= 0) return 0xFF;
  take_input(std::chrono::milliseconds(0));
  return bios_.key_waiting() ? 0xFF : 0;
}

uint8_t Machine::read_char() {
  if (pending_scan_ >= 0) {
    uint8_t scan = static_cast<uint8_t>(pending_scan_);
    pending_scan_ = -1;
    return scan;
  }
  while (!bios_.key_waiting()) take_input(kInputWait);
  uint16_t key = bios_.pop_key();
  uint8_t c = static_cast<uint8_t>(key);
  // Key 0x4800 gives 0 now and 0x48 on the next call.
  if (c == 0) pending_scan_ = key >> 8;
  return c;
}

}  // namespace dos
