#pragma once
// What every window program answers on its command line before it needs a display.

#include <optional>
#include <string_view>

namespace tk {

struct ProgramAbout {
  std::string_view name;     // the program's name, as typed
  std::string_view summary;  // one line: what it does
  std::string_view usage;    // arguments after the name, e.g. "[FILE]"; may be empty
};

// Answers --help, -h and --version on standard output. Returns the exit status when the program
// should end now, std::nullopt when it should go on.
std::optional<int> AnswerStandardOptions(int argc, char** argv, const ProgramAbout& about);

}  // namespace tk
