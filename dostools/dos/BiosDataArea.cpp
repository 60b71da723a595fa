#include "dostools/dos/BiosDataArea.h"

#include <ctime>

namespace dos {

namespace {

struct LocalTime {
  long day;  // days since the epoch, local calendar
  std::chrono::microseconds since_midnight;
};

LocalTime local_time(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  auto us = duration_cast<microseconds>(t.time_since_epoch());
  auto whole = floor<seconds>(us);
  std::time_t secs = static_cast<std::time_t>(whole.count());
  std::tm tm{};
  localtime_r(&secs, &tm);
  long seconds_of_day = tm.tm_hour * 3600L + tm.tm_min * 60L + tm.tm_sec;
  // A day number that changes exactly at local midnight.
  long day = (tm.tm_year + 1900L) * 400L + tm.tm_yday;
  return {day, seconds(seconds_of_day) + (us - whole)};
}

}  // namespace

uint32_t ticks_since_midnight(std::chrono::system_clock::time_point t) {
  int64_t us = local_time(t).since_midnight.count();
  // The BIOS day is 0x1800B0 ticks; scaling to it keeps the count below that at 23:59:59.
  return static_cast<uint32_t>(us * kTicksPerDay / 86400000000LL);
}

BiosDataArea::BiosDataArea(const TextConsole& console, Clock clock)
    : console_(console), clock_(std::move(clock)), start_day_(local_time(clock_()).day) {
  set_word(0x00, 0x03F8);  // COM1
  set_word(0x02, 0x02F8);  // COM2
  set_word(0x08, 0x0378);  // LPT1
  // Equipment: diskette drive, maths coprocessor, 80x25 colour, two serial, one parallel port.
  set_word(0x10, 0x4423);
  set_word(0x13, 640);  // KiB of conventional memory
  bytes_[0x17] = 0x20;  // Num Lock on
  set_word(kKeyboardHead, kKeyboardBuffer);
  set_word(kKeyboardTail, kKeyboardBuffer);
  bytes_[0x49] = 3;        // video mode
  set_word(0x4A, 80);      // columns
  set_word(0x4C, 0x1000);  // page size
  set_word(0x4E, 0);       // page offset
  bytes_[0x60] = 0x07;     // cursor shape: end line, start line
  bytes_[0x61] = 0x06;
  bytes_[0x62] = 0;                                     // active page
  set_word(0x63, 0x03D4);                               // CRT controller port
  bytes_[0x65] = 0x29;                                  // mode select register
  bytes_[0x66] = 0x30;                                  // palette
  bytes_[0x75] = 1;                                     // hard disks
  for (int i = 0; i < 3; ++i) bytes_[0x78 + i] = 0x14;  // printer time-outs
  for (int i = 0; i < 4; ++i) bytes_[0x7C + i] = 0x01;  // serial time-outs
  set_word(0x80, kKeyboardBuffer);
  set_word(0x82, kKeyboardBufferEnd);
  bytes_[0x84] = 24;   // rows minus one
  set_word(0x85, 16);  // character height
  bytes_[0x87] = 0x60;
  bytes_[0x88] = 0x09;
  bytes_[0x89] = 0x11;
  bytes_[0x8A] = 0x08;
  bytes_[0x96] = 0x10;  // enhanced keyboard
  bytes_[0x97] = 0x02;  // Num Lock light
}

void BiosDataArea::set_word(uint16_t offset, uint16_t value) {
  bytes_[offset] = static_cast<uint8_t>(value);
  bytes_[offset + 1] = static_cast<uint8_t>(value >> 8);
}

uint8_t BiosDataArea::timer_byte(uint16_t offset) const {
  auto now = clock_();
  if (offset == kMidnightFlag) return local_time(now).day != start_day_ ? 1 : 0;
  uint32_t ticks = ticks_since_midnight(now);
  return static_cast<uint8_t>(ticks >> (8 * (offset - kTimerTicks)));
}

uint8_t BiosDataArea::read(uint16_t offset) const {
  if (offset >= kSize) return 0;
  if (offset >= kTimerTicks && offset <= kMidnightFlag) return timer_byte(offset);
  // Page 0's cursor: column then row, counted from 0.
  if (offset == kCursorPositions) return static_cast<uint8_t>(console_.wherex() - 1);
  if (offset == kCursorPositions + 1) return static_cast<uint8_t>(console_.wherey() - 1);
  return bytes_[offset];
}

uint16_t BiosDataArea::next_slot(uint16_t slot) {
  slot += 2;
  return slot == kKeyboardBufferEnd ? kKeyboardBuffer : slot;
}

bool BiosDataArea::push_key(uint16_t key) {
  uint16_t tail = word(kKeyboardTail);
  uint16_t next = next_slot(tail);
  if (next == word(kKeyboardHead)) return false;
  set_word(tail, key);
  set_word(kKeyboardTail, next);
  return true;
}

bool BiosDataArea::key_waiting() const {
  return word(kKeyboardHead) != word(kKeyboardTail);
}

uint16_t BiosDataArea::pop_key() {
  if (!key_waiting()) return 0;
  uint16_t head = word(kKeyboardHead);
  uint16_t key = word(head);
  set_word(kKeyboardHead, next_slot(head));
  return key;
}

}  // namespace dos
