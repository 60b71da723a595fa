// The command line after the standard options and the toolkit's own are taken off: at most one
// file, to be opened as if named in the window.
#pragma once

#include <optional>
#include <string>

namespace scribola {

struct Arguments {
  std::optional<std::string> file;
  std::string error;  // what is wrong with the command line; empty when nothing is
};

Arguments ParseArguments(int argc, char** argv);

}  // namespace scribola
