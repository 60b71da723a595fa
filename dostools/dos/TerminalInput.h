#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

struct InputEvent {
  enum class Kind { Key, MouseButton };
  Kind kind = Kind::Key;
  // Key: the BIOS keyboard word, scan code high and character low (0 for extended keys).
  uint16_t key = 0;
  // MouseButton: the mouse driver's numbering (0 left, 1 right, 2 middle); kAllButtons when
  // the terminal reports a release without saying which button.
  int button = 0;
  bool pressed = false;
  int column = 1;  // cell of the pointer, counted from 1
  int row = 1;
};

inline constexpr int kAllButtons = -1;

// The BIOS keyboard word a US keyboard gives for the character c.
uint16_t key_for_char(unsigned char c);

// Turns the bytes a terminal sends into key and mouse-button events. It understands the usual
// cursor and function key sequences and both mouse report forms (SGR "ESC [ < b;x;y M/m" and
// the older "ESC [ M b x y"). A sequence split across reads is kept until it is complete.
class TerminalInput {
 public:
  std::vector<InputEvent> feed(std::string_view bytes);
  // No more bytes arrived: what is pending was typed, not sent as a sequence (a lone Escape).
  std::vector<InputEvent> timeout();

 private:
  std::string pending_;
};

}  // namespace dos
