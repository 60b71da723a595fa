// The real program, started as a user would: what it answers before it needs a display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/Programs.h"
#include "testing/ScratchFiles.h"

namespace {

using kit::testing::BuiltProgram;
using kit::testing::Outcome;
using kit::testing::RunProgram;

const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

TEST(ScribolaProgram, HelpAndVersionNeedNoDisplay) {
  for (const char* option : {"--help", "-h"}) {
    Outcome r = RunProgram(BuiltProgram("scribola"), {option}, {.environment = kNoDisplay});
    EXPECT_EQ(r.status, 0) << option;
    EXPECT_EQ(r.out.rfind("usage: scribola [FILE]\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("plain-text files"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "") << option;
  }
  // Before anything else: a file name or a wrong option around it changes nothing.
  Outcome r = RunProgram(BuiltProgram("scribola"), {"lettera.txt", "--version", "-x"},
                         {.environment = kNoDisplay});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("scribola ") + KIT_VERSION + "\n");
  EXPECT_EQ(r.err, "");
}

TEST(ScribolaProgram, AWrongCommandLineIsOneLineOnStandardError) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"-x"}, "scribola: unknown option -x (see --help)\n"},
      {{"a.txt", "b.txt"}, "scribola: one file at a time (see --help)\n"},
  };
  // A runtime folder of its own, so the platform layer has nothing to say about a missing one.
  kit::testing::ScratchDir runtime;
  for (const Case& c : cases) {
    Outcome r = RunProgram(BuiltProgram("scribola"), c.args,
                           {.environment = {"QT_QPA_PLATFORM=offscreen",
                                            "XDG_RUNTIME_DIR=" + runtime.path().string()}});
    EXPECT_EQ(r.status, 2) << c.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(ScribolaProgram, WithoutADisplayItSaysSoAndEnds) {
  Outcome r = RunProgram(BuiltProgram("scribola"), {"lettera.txt"}, {.environment = kNoDisplay});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  ASSERT_FALSE(r.err.empty());
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

}  // namespace
