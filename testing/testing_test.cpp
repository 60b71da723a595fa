/*
 * Checks the scratch-folder and program-running helpers against real files and a real shell:
 * contents, separate streams, exit status and ending by a signal.
 */
#include <gtest/gtest.h>

#include "testing/Programs.h"
#include "testing/ScratchFiles.h"

namespace kt = kit::testing;

TEST(KitTesting, ScratchDirHoldsFilesAndGoesAway) {
  std::filesystem::path kept;
  {
    kt::ScratchDir dir;
    kept = dir.path();
    // The explicit length 3 keeps the zero byte inside the content.
    kt::WriteBytes(dir / "a", std::string("x\0y", 3));
    EXPECT_EQ(kt::ReadBytes(dir / "a"), std::string("x\0y", 3));
    EXPECT_EQ(kt::ReadBytes(dir / "none"), "<missing>");
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST(KitTesting, RunProgramKeepsStreamsApartAndFeedsInput) {
  kt::ScratchDir dir;
  kt::Outcome r = kt::RunProgram("/bin/sh", {"-c", "cat; echo err >&2; pwd; exit 3"},
                                 {.cwd = dir.path(), .input = "in\n"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "in\n" + std::filesystem::canonical(dir.path()).string() + "\n");
  EXPECT_EQ(r.err, "err\n");
}

TEST(KitTesting, StartedProgramCanBeSignalled) {
  // The exec keeps the shell's process id, so the signal reaches sleep itself; waiting for "ready"
  // makes sure the shell has started.
  kt::StartedProgram p("/bin/sh", {"-c", "echo ready; exec sleep 30"});
  ASSERT_TRUE(p.ReadUntil([](const std::string& out) { return out == "ready\n"; }));
  p.Signal(SIGTERM);
  kt::Outcome r = p.Wait();
  EXPECT_EQ(r.signal, SIGTERM);
  EXPECT_EQ(r.status, -1);
}
