#pragma once

#include <array>
#include <cstdint>

namespace dos {

// What mouse driver function 05h returns.
struct MousePressInfo {
  uint16_t status = 0;  // buttons down now: bit 0 left, bit 1 right, bit 2 middle
  uint16_t count = 0;   // presses of the asked button since the last call for it
  uint16_t x = 0;       // pointer at that button's last press, in the driver's
  uint16_t y = 0;       // 640x200 virtual screen (8x8 per text cell)
};

// Buttons are numbered as the driver does: 0 left, 1 right, 2 middle.
class MouseDriver {
 public:
  static constexpr int kButtons = 3;

  void press(int button, int column, int row);
  void release(int button);
  void release_all();
  uint16_t status() const { return status_; }
  // Function 05h for `button`; resets that button's press count.
  MousePressInfo press_info(uint16_t button);

 private:
  uint16_t status_ = 0;
  std::array<uint16_t, kButtons> count_{};
  std::array<uint16_t, kButtons> x_{};
  std::array<uint16_t, kButtons> y_{};
};

}  // namespace dos
