/*
 * Keeps the button state, press counts and last press positions that the mouse polls report.
 */
#include "dostools/dos/MouseDriver.h"

#include <algorithm>

namespace dos {

namespace {
uint16_t virtual_pixel(int cell, int cells) {
  // Clamps to the screen, then scales by 8: column 41 gives 320, and 0 or less gives 0.
  return static_cast<uint16_t>((std::clamp(cell, 1, cells) - 1) * 8);
}
}  // namespace

void MouseDriver::press(int button, int column, int row) {
  if (button < 0 || button >= kButtons) return;
  status_ |= static_cast<uint16_t>(1u << button);
  ++count_[button];
  x_[button] = virtual_pixel(column, 80);
  y_[button] = virtual_pixel(row, 25);
}

void MouseDriver::release(int button) {
  if (button < 0 || button >= kButtons) return;
  status_ &= static_cast<uint16_t>(~(1u << button));
}

void MouseDriver::release_all() {
  status_ = 0;
}

MousePressInfo MouseDriver::press_info(uint16_t button) {
  MousePressInfo info;
  info.status = status_;
  // An unknown button still gets the status, with zero count and position.
  if (button < kButtons) {
    info.count = count_[button];
    info.x = x_[button];
    info.y = y_[button];
    count_[button] = 0;
  }
  return info;
}

}  // namespace dos
