/*
 * Walks the arguments after the program's name once and stops at the first error, leaving a file
 * name already found in the result.
 */
#include "scribola/Arguments.h"

#include <string_view>

namespace scribola {

Arguments ParseArguments(int argc, char** argv) {
  Arguments args;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Only the first "--" is a marker; a second one is a file name.
    if (options && arg == "--") {
      options = false;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      args.error = "unknown option " + std::string(arg) + " (see --help)";
      return args;
    } else if (args.file) {
      args.error = "one file at a time (see --help)";
      return args;
    } else {
      args.file = std::string(arg);
    }
  }
  return args;
}

}  // namespace scribola
