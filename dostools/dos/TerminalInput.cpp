/*
 * Turns the terminal's byte stream into key and mouse events. feed adds bytes to pending_ and has
 * parse_one take items off the front until none is left or the last is unfinished; that tail waits
 * for the next call. An escape byte may be the Escape key or the start of a sequence, and a pause
 * decides it: the caller then calls timeout, which turns the tail into plain keys. Keys are in
 * BIOS form, scan code in the high byte and character in the low one.
 */
#include "dostools/dos/TerminalInput.h"

#include <cstdlib>
#include <optional>

namespace dos {

namespace {

constexpr char kEsc = 0x1B;
// Longer than any sequence we know; anything longer is noise and is dropped.
constexpr size_t kMaxSequence = 32;

// Scan codes of a US keyboard for the printable characters 0x20 to 0x7E.
constexpr uint8_t kScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29};

// A zero character byte marks an extended key: scan 0x48 becomes 0x4800.
uint16_t extended(uint8_t scan) {
  return static_cast<uint16_t>(scan << 8);
}

InputEvent key_event(uint16_t key) {
  InputEvent e;
  e.key = key;
  return e;
}

// Key for "ESC [ params final" or "ESC O final".
std::optional<uint16_t> sequence_key(std::string_view params, char final) {
  // A letter settles the key by itself and the parameters are ignored, so "1;5A", Ctrl with the up
  // arrow, is still the up arrow.
  switch (final) {
    case 'A':
      return extended(0x48);
    case 'B':
      return extended(0x50);
    case 'C':
      return extended(0x4D);
    case 'D':
      return extended(0x4B);
    case 'H':
      return extended(0x47);
    case 'F':
      return extended(0x4F);
    case 'P':
      return extended(0x3B);
    case 'Q':
      return extended(0x3C);
    case 'R':
      return extended(0x3D);
    case 'S':
      return extended(0x3E);
    case 'Z':
      return extended(0x0F);  // shift+tab
    case '~':
      break;
    default:
      return std::nullopt;
  }
  // For '~' the number picks the key. atoi stops at the semicolon, so "3;5" counts as 3; no number
  // gives 0 and no key. The copy is there because a string_view need not end in a null.
  switch (std::atoi(std::string(params).c_str())) {
    // Terminals differ in the number they send for Home, and for End below, so both forms are
    // taken.
    case 1:
    case 7:
      return extended(0x47);
    case 2:
      return extended(0x52);
    case 3:
      return extended(0x53);
    case 4:
    case 8:
      return extended(0x4F);
    case 5:
      return extended(0x49);
    case 6:
      return extended(0x51);
    case 11:
      return extended(0x3B);
    case 12:
      return extended(0x3C);
    case 13:
      return extended(0x3D);
    case 14:
      return extended(0x3E);
    case 15:
      return extended(0x3F);
    case 17:
      return extended(0x40);
    case 18:
      return extended(0x41);
    case 19:
      return extended(0x42);
    case 20:
      return extended(0x43);
    case 21:
      return extended(0x44);
    // F11 and F12 lie outside the run of scan codes 0x3B to 0x44 used for F1 to F10.
    case 23:
      return extended(0x85);
    case 24:
      return extended(0x86);
    default:
      return std::nullopt;
  }
}

// Terminal button code (low two bits: 0 left, 1 middle, 2 right) to the driver's numbering.
int driver_button(int code) {
  // Middle and right change places. Code 3 is dealt with by the caller and does not get here.
  return code == 0 ? 0 : code == 1 ? 2 : 1;
}

std::optional<InputEvent> mouse_event(int code, bool pressed, int column, int row) {
  // Wheel, motion and the extra buttons are no button state of the driver.
  if (code & (32 | 64 | 128)) return std::nullopt;
  InputEvent e;
  e.kind = InputEvent::Kind::MouseButton;
  e.pressed = pressed;
  e.column = column;
  e.row = row;
  // Low bits of 3 name no button. As a release, that means whichever was down, so all are let go;
  // as a press it means nothing and is dropped.
  if ((code & 3) == 3) {
    if (pressed) return std::nullopt;
    e.button = kAllButtons;
  } else {
    // The mask removes the modifier bits 4, 8 and 16, so a control-click, code 16, is the left
    // button.
    e.button = driver_button(code & 3);
  }
  return e;
}

// Event and Skipped both consume bytes, Skipped without giving an event. Incomplete consumes none
// and asks for more input.
enum class Parse { Event, Skipped, Incomplete };

// Parses one item at the start of s; sets used to the bytes it takes.
Parse parse_one(std::string_view s, size_t& used, std::optional<InputEvent>& event) {
  // s must not be empty; feed checks that before each call.
  if (s[0] != kEsc) {
    used = 1;
    event = key_event(key_for_char(static_cast<unsigned char>(s[0])));
    return Parse::Event;
  }
  if (s.size() < 2) return Parse::Incomplete;
  if (s[1] == 'O') {
    if (s.size() < 3) return Parse::Incomplete;
    used = 3;
    // An unknown final byte still uses up all three bytes, so that its letters do not turn up as
    // typed keys.
    if (auto key = sequence_key({}, s[2])) event = key_event(*key);
    return event ? Parse::Event : Parse::Skipped;
  }
  if (s[1] != '[') {
    // Takes the escape alone and leaves the next byte for the following round: Alt+x, sent as ESC
    // x, becomes Escape and then 'x'.
    used = 1;
    event = key_event(key_for_char(0x1B));
    return Parse::Event;
  }
  if (s.size() < 3) return Parse::Incomplete;
  if (s[2] == 'M') {  // ESC [ M b x y, each plus 32
    if (s.size() < 6) return Parse::Incomplete;
    used = 6;
    // The old-style release byte '#' is 0x23, so 0x23 - 32 = 3, the code that names no button.
    int code = static_cast<unsigned char>(s[3]) - 32;
    event = mouse_event(code, (code & 3) != 3, static_cast<unsigned char>(s[4]) - 32,
                        static_cast<unsigned char>(s[5]) - 32);
    return event ? Parse::Event : Parse::Skipped;
  }
  // ESC [ then parameter bytes, intermediate bytes and one final byte.
  size_t i = 2;
  while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x20 &&
         static_cast<unsigned char>(s[i]) <= 0x3F)
    ++i;
  if (i == s.size()) {
    // Without this limit a sequence that does not end would hold back all later input.
    if (i >= kMaxSequence) {
      used = i;
      return Parse::Skipped;
    }
    return Parse::Incomplete;
  }
  used = i + 1;
  unsigned char final = static_cast<unsigned char>(s[i]);
  if (final < 0x40 || final > 0x7E) {
    // The offending byte is not consumed, so an escape that cuts a sequence short starts a new
    // item. At least two bytes go, so feed still advances.
    used = i;  // malformed: drop what came before it
    return Parse::Skipped;
  }
  std::string_view params = s.substr(2, i - 2);
  if (!params.empty() && params[0] == '<') {
    if (final != 'M' && final != 'm') return Parse::Skipped;
    int values[3] = {0, 0, 0};
    size_t n = 0;
    for (char c : params.substr(1)) {
      if (c == ';') {
        // n is the index of the current value. Refusing the third semicolon here keeps it within
        // the array.
        if (++n == 3) return Parse::Skipped;
      } else if (c >= '0' && c <= '9') {
        values[n] = values[n] * 10 + (c - '0');
        // Checked after each digit, so a value cannot pass 1000009 and overflow an int.
        if (values[n] > 100000) return Parse::Skipped;
      } else {
        return Parse::Skipped;
      }
    }
    if (n != 2) return Parse::Skipped;
    // This form names the button on release too, 'M' for down and 'm' for up, so the other buttons
    // keep their state.
    event = mouse_event(values[0], final == 'M', values[1], values[2]);
    return event ? Parse::Event : Parse::Skipped;
  }
  if (auto key = sequence_key(params, static_cast<char>(final))) event = key_event(*key);
  return event ? Parse::Event : Parse::Skipped;
}

}  // namespace

uint16_t key_for_char(unsigned char c) {
  switch (c) {
    case 0x00:
      // The character byte is 0, so Machine::read_char delivers it like an extended key: 0, then
      // 3.
      return 0x0300;
    case 0x08:
    // Many terminals send 0x7F for the backspace key, others 0x08; both give the same key.
    case 0x7F:
      return 0x0E08;  // backspace
    case 0x09:
      return 0x0F09;
    case 0x0A:
      return 0x1C0A;
    case 0x0D:
      return 0x1C0D;
    case 0x1B:
      return 0x011B;
    case 0x1C:
      return 0x2B1C;
    case 0x1D:
      return 0x1B1D;
    case 0x1E:
      return 0x071E;
    case 0x1F:
      return 0x0C1F;
    default:
      break;
  }
  // 0x01 to 0x1A get this far and borrow the letter's scan code: Ctrl+A looks up 'a', 0x1E, and
  // gives 0x1E01.
  if (c < 0x20) return static_cast<uint16_t>(kScan['a' + c - 1 - 0x20] << 8 | c);  // Ctrl+letter
  if (c < 0x7F) return static_cast<uint16_t>(kScan[c - 0x20] << 8 | c);
  return c;  // beyond ASCII: no key of its own, as if typed on the numeric pad
}

std::vector<InputEvent> TerminalInput::feed(std::string_view bytes) {
  pending_.append(bytes);
  std::vector<InputEvent> events;
  // A view into pending_, which must not change until the loop is done.
  std::string_view rest = pending_;
  while (!rest.empty()) {
    size_t used = 0;
    std::optional<InputEvent> event;
    // Every other result has used at least one byte, so the loop ends.
    if (parse_one(rest, used, event) == Parse::Incomplete) break;
    if (event) events.push_back(*event);
    rest.remove_prefix(used);
  }
  // Keeps the unfinished tail for the next call; rest is not valid after this.
  pending_.erase(0, pending_.size() - rest.size());
  return events;
}

std::vector<InputEvent> TerminalInput::timeout() {
  std::vector<InputEvent> events;
  // A lone escape becomes 0x011B, and a cut-off "ESC [" becomes Escape followed by '['.
  for (char c : pending_) events.push_back(key_event(key_for_char(static_cast<unsigned char>(c))));
  pending_.clear();
  return events;
}

}  // namespace dos
