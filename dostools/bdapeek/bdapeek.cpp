#include "dostools/bdapeek/bdapeek.h"

#include <string>

namespace bdapeek {

void Monitor::start() {
  machine_.set_video_mode(3);
  machine_.console().gotoxy(1, 1);
  machine_.console().cputs(kTitle);
}

bool Monitor::pass() {
  dos::TextConsole& con = machine_.console();
  for (int i = 0; i < kCompared; ++i) temp[i] = area(static_cast<uint16_t>(i));

  // 20 values of 4 characters fill a row exactly, so no line breaks are written. The last row
  // runs 4 bytes past the compared area.
  con.gotoxy(1, 3);
  for (int row = 0; row < kDumpRows; ++row)
    for (int i = 0; i < kBytesPerRow; ++i)
      con.cprintf("%02X  ", area(static_cast<uint16_t>(row * kBytesPerRow + i)));

  con.gotoxy(1, 17);
  con.cputs(kChangesHeading);

  // Never cleared: a shorter list leaves the tail of a longer earlier one visible.
  con.gotoxy(1, 18);
  for (int i = 0; i < kCompared; ++i) {
    if (temp[i] != area(static_cast<uint16_t>(i))) {
      dos::FarPtr where{dos::kBiosDataSegment, static_cast<uint16_t>(i)};
      con.cprintf("%s; ", dos::format_far_pointer(where).c_str());
    }
  }

  mpul = 0;
  mouse_input();
  return mpul == 0;
}

void Monitor::mouse_input() {
  // Only the status word matters, so which button is asked about makes no difference.
  uint16_t status = machine_.mouse_press_info(0).status;
  if (status != 0) mpul = status;
}

void Monitor::end() {
  while (machine_.input_status() != 0) machine_.read_char();
  machine_.flush();
}

void Monitor::run() {
  start();
  while (pass()) {
  }
  end();
}

}  // namespace bdapeek
