// The two window programs as a user starts them, without a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/Programs.h"

namespace {

using kit::testing::BuiltProgram;
using kit::testing::RunProgram;

// Nothing to draw on: the standard options must not need a window.
const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

struct Program {
  const char* name;
  const char* summary;
};
const Program kPrograms[] = {
    {"echoscope", "Sends one ICMP echo request to a host and shows the fields of the reply."},
    {"nomaddr", "Finds the host name of a dotted IPv4 address by a reverse lookup."},
};

TEST(WindowPrograms, AnswerHelpAndVersionWithoutADisplay) {
  for (const Program& p : kPrograms) {
    const std::string help = std::string("usage: ") + p.name + "\n       " + p.name +
                             " --help | --version\n\n" + p.summary + "\n";
    const std::string version = std::string(p.name) + " " + KIT_VERSION + "\n";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--help"}, help},
        {{"-h"}, help},
        {{"--version"}, version},
        {{"stray", "--version"}, version},  // answered wherever it stands
    };
    for (const auto& [args, out] : cases) {
      SCOPED_TRACE(std::string(p.name) + " " + args.back());
      const auto run = RunProgram(BuiltProgram(p.name), args, {.environment = kNoDisplay});
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.out, out);
      EXPECT_EQ(run.err, "");
    }
  }
}

TEST(WindowPrograms, WithoutADisplaySayOneLineOnStandardErrorAndExit1) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    // After "--" an option-looking word is no longer one, so the window is tried.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--", "--help"}}) {
      const auto run = RunProgram(BuiltProgram(p.name), args, {.environment = kNoDisplay});
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.signal, 0);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err.rfind(std::string(p.name) + ": ", 0), 0u) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_TRUE(run.err.ends_with("\n")) << run.err;
    }
  }
}

}  // namespace
