#pragma once

#include <chrono>
#include <cstdint>

#include "dostools/dos/BiosDataArea.h"
#include "dostools/dos/MouseDriver.h"
#include "dostools/dos/ScreenRenderer.h"
#include "dostools/dos/TerminalInput.h"
#include "dostools/dos/TextConsole.h"
#include "dostools/dos/TtyPort.h"

namespace dos {

// The services of a PC and DOS that a text-mode program calls, provided on a terminal.
// The screen reaches the terminal whenever the machine waits for input, sending only what
// changed; keys and mouse reports are taken in at the same moments.
class Machine {
 public:
  // Longest wait for terminal input in one mouse poll.
  static constexpr std::chrono::milliseconds kInputWait{5};

  explicit Machine(
      TerminalPort& port, Clock clock = [] { return std::chrono::system_clock::now(); });

  // Interrupt 10h, AH = 00h. The 80x25 text modes (2 and 3) clear the screen; no other exists.
  void set_video_mode(uint8_t mode);
  // Console text output with cursor positioning.
  TextConsole& console() { return console_; }
  const TextConsole& console() const { return console_; }
  // A byte of memory through a far pointer. Only the BIOS data area is there; elsewhere 0.
  uint8_t peek(FarPtr p) const;
  const BiosDataArea& bios_data() const { return bios_; }

  // Interrupt 33h, AX = 0005h: button press information for `button`.
  MousePressInfo mouse_press_info(uint16_t button);
  // Interrupt 21h, AH = 0Bh: 0xFF when a character is waiting on standard input, else 0.
  uint8_t input_status();
  // Interrupt 21h, AH = 08h: one character, no echo; waits for a key. An extended key gives 0
  // and then its scan code.
  uint8_t read_char();

  // A terminal of fewer than 25 rows shows the screen's bottom rows; the top ones (the first
  // to scroll away on a PC) are out of sight. Call before anything is drawn.
  void set_terminal_rows(int rows);

  // Sends the screen's changes to the terminal; all of it when the terminal lost what it showed.
  void flush();

 private:
  void take_input(std::chrono::milliseconds wait);

  TerminalPort& port_;
  TextConsole console_;
  ScreenRenderer renderer_;
  BiosDataArea bios_;
  MouseDriver mouse_;
  TerminalInput input_;
  int pending_scan_ = -1;
};

}  // namespace dos
