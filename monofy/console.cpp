#include "monofy/monofy.h"

namespace monofy {

// Before writing to the other stream, this one goes out, so that the two stay in order when
// they share a destination.
void Console::use(std::FILE* to) {
  if (last_ != nullptr && last_ != to) std::fflush(last_);
  last_ = to;
}

void Console::end_line() {
  use(open_);
  std::fputc('\n', open_);
  open_ = nullptr;
}

void Console::put(std::FILE* to, std::string_view text) {
  for (char c : text) {
    if (c == '\n' && open_ != nullptr) {
      end_line();
      continue;
    }
    // Text that carries on a line of the other stream starts a line of its own.
    if (open_ != nullptr && open_ != to) end_line();
    use(to);
    std::fputc(c, to);
    if (c != '\n') open_ = to;
  }
}

void Console::finish() {
  if (open_ != nullptr) end_line();
  std::fflush(out_);
  std::fflush(err_);
}

}  // namespace monofy
