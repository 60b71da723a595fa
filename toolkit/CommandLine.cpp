/*
 * Scans the arguments in order; the first help or version request prints its text and yields
 * status 0.
 */
#include "toolkit/CommandLine.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace tk {

std::optional<int> AnswerStandardOptions(int argc, char** argv, const ProgramAbout& about) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Later words are operands: "-- --help" returns nullopt.
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") {
      std::string usage(about.name);
      if (!about.usage.empty()) usage += " " + std::string(about.usage);
      // A string_view need not end in a null, so its length is passed as the precision.
      std::printf("usage: %s\n       %.*s --help | --version\n\n%.*s\n", usage.c_str(),
                  static_cast<int>(about.name.size()), about.name.data(),
                  static_cast<int>(about.summary.size()), about.summary.data());
      return 0;
    }
    if (arg == "--version") {
      std::printf("%.*s %s\n", static_cast<int>(about.name.size()), about.name.data(), KIT_VERSION);
      return 0;
    }
  }
  return std::nullopt;
}

}  // namespace tk
