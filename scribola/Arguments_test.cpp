/*
 * Runs ParseArguments over a table of command lines and compares both file and error, so a row
 * such as "a.txt b.txt" also shows the first file kept beside the error.
 */
#include "scribola/Arguments.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace scribola {
namespace {

// Builds an argv as main gets it, with a null pointer after the last argument. The pointers aim
// into args, so the program's name goes in first: an insert after they are taken could move the
// strings.
Arguments Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "scribola");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return ParseArguments(static_cast<int>(args.size()), argv.data());
}

TEST(ParseArguments, OneFileAtMostAndNoOptionsOfItsOwn) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> file;
    std::string error;
  };
  const Case cases[] = {
      {{}, std::nullopt, ""},
      {{"lettera.txt"}, "lettera.txt", ""},
      {{"-"}, "-", ""},  // a file named "-", not an option
      {{"--", "-strano.txt"}, "-strano.txt", ""},
      {{"--", "--"}, "--", ""},
      {{"-x"}, std::nullopt, "unknown option -x (see --help)"},
      {{"a.txt", "--verbose"}, "a.txt", "unknown option --verbose (see --help)"},
      {{"a.txt", "b.txt"}, "a.txt", "one file at a time (see --help)"},
  };
  for (const Case& c : cases) {
    Arguments got = Parse(c.args);
    EXPECT_EQ(got.file, c.file) << ::testing::PrintToString(c.args);
    EXPECT_EQ(got.error, c.error) << ::testing::PrintToString(c.args);
  }
}

}  // namespace
}  // namespace scribola
