#include "dostools/dos/TextOutput.h"

#include <unistd.h>

#include <cerrno>

namespace dos {

bool write_text(FileHandle handle, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(handle, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace dos
