/*
 * Sends text to a file handle with write(), looping until all of it is out, and answers the help
 * and version options through that same function.
 */
#include "dostools/dos/TextOutput.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace dos {

bool write_text(FileHandle handle, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(handle, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 also counts as failure, since repeating a write that makes no progress might
    // never end.
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool answer_standard_options(int argc, const char* const* argv, std::string_view name,
                             std::string_view help) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") return false;
    if (arg == "--help" || arg == "-h") {
      write_text(kStandardOutput, help);
      return true;
    }
    if (arg == "--version") {
      // KIT_VERSION has to be a string literal, because it is joined to the literals beside it.
      write_text(kStandardOutput, std::string(name) + " " KIT_VERSION "\n");
      return true;
    }
  }
  return false;
}

}  // namespace dos
