#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>

#include "dostools/dos/TextConsole.h"

namespace dos {

using Clock = std::function<std::chrono::system_clock::time_point()>;

inline constexpr uint16_t kBiosDataSegment = 0x0040;

// Timer ticks since local midnight at time t: 0x1800B0 a day, about 18.2 a second (the PC
// timer's 1193182 Hz divided by 65536).
inline constexpr int64_t kTicksPerDay = 0x1800B0;
uint32_t ticks_since_midnight(std::chrono::system_clock::time_point t);

// The BIOS data area, 260 bytes at 0040:0000, laid out as on a PC with a colour card, 640 KiB,
// two serial ports and one parallel port. It is read only to programs; the fields a PC keeps
// up to date follow the machine: the timer from the clock, the cursor from the console, and the
// keyboard buffer from the keys fed in.
class BiosDataArea {
 public:
  static constexpr uint16_t kSize = 260;
  // Offsets of the live fields.
  static constexpr uint16_t kKeyboardHead = 0x1A;
  static constexpr uint16_t kKeyboardTail = 0x1C;
  static constexpr uint16_t kKeyboardBuffer = 0x1E;
  static constexpr uint16_t kKeyboardBufferEnd = 0x3E;
  static constexpr uint16_t kCursorPositions = 0x50;
  static constexpr uint16_t kTimerTicks = 0x6C;
  static constexpr uint16_t kMidnightFlag = 0x70;

  BiosDataArea(const TextConsole& console, Clock clock);

  // The byte at 0040:offset as it is now; offsets past the area read as 0.
  uint8_t read(uint16_t offset) const;

  // The keyboard buffer of 16 word slots holds 15 keys (scan code high, character low).
  // A key that finds it full is lost, as on a PC; push_key then returns false.
  bool push_key(uint16_t key);
  bool key_waiting() const;
  // The oldest key, removed from the buffer; 0 when none is waiting.
  uint16_t pop_key();

 private:
  uint16_t word(uint16_t offset) const { return bytes_[offset] | (bytes_[offset + 1] << 8); }
  void set_word(uint16_t offset, uint16_t value);
  static uint16_t next_slot(uint16_t slot);
  uint8_t timer_byte(uint16_t offset) const;

  std::array<uint8_t, kSize> bytes_{};
  const TextConsole& console_;
  Clock clock_;
  long start_day_;
};

}  // namespace dos
