#pragma once

#include <array>
#include <cstdint>

#include "dostools/dos/Machine.h"

namespace bdapeek {

inline constexpr char kTitle[] = "VALORI DELLA ROM-COMMUNICATION-AREA:\r\n\r\n";
inline constexpr char kChangesHeading[] = "Locazioni variate:";
inline constexpr int kDumpRows = 13;
inline constexpr int kBytesPerRow = 20;
inline constexpr int kCompared = 256;

// The monitor of the BIOS data area: a hexadecimal dump of it and the list of the locations
// that changed while the dump was drawn, redrawn until a poll finds a mouse button down.
class Monitor {
 public:
  explicit Monitor(dos::Machine& machine) : machine_(machine) {}

  // The whole program: start, passes until a button is held down at a poll, end.
  void run();
  // Text mode and the title.
  void start();
  // One pass; false when its mouse poll found a button down.
  bool pass();
  // Empties the keyboard buffer, so nothing typed meanwhile reaches what runs next.
  void end();
  // One poll of the mouse driver: a non-zero button status is kept in mpul.
  void mouse_input();

  std::array<uint8_t, kCompared> temp{};  // snapshot taken at the start of each pass
  uint16_t mpul = 0;                      // last non-zero button status

 private:
  uint8_t area(uint16_t offset) const { return machine_.peek({dos::kBiosDataSegment, offset}); }

  dos::Machine& machine_;
};

}  // namespace bdapeek
