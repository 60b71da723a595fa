#pragma once
// Text written to the standard handles, as a DOS program prints its messages.

#include <string_view>

#include "dostools/dos/FileServices.h"

namespace dos {

// The handles every program starts with.
inline constexpr FileHandle kStandardOutput = 1;
inline constexpr FileHandle kStandardError = 2;

// Writes `text` whole, retrying short writes. DOS text output sends each "\n" as CR LF; here the
// line end is the host's own, so the text goes out as it is. False when the handle fails.
bool write_text(FileHandle handle, std::string_view text);

// --help and -h (`help` on standard output) and --version ("`name` <version>"), anywhere before
// a "--"; true when one was answered and the program should end.
bool answer_standard_options(int argc, const char* const* argv, std::string_view name,
                             std::string_view help);

}  // namespace dos
