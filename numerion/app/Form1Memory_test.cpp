// Memory that cannot be had during a command: the warning box, nothing written, and the window
// goes on working.
#include <gtest/gtest.h>

#include <string>

#include "numerion/app/Form1.h"
#include "numerion/testing/refuse_large_blocks.h"

namespace {

TEST(Form1Memory, ACommandThatRunsOutOfMemoryReportsItAndWritesNothing) {
  Form1 f;
  tk::TestSeam seam;
  const std::string big(200000, '9');
  f.Window()["TextA"].SetText(big);
  f.Window()["TextB"].SetText("1");
  f.Window()["TextC"].SetText("keep");
  for (const char* button : {"Command1", "Command3", "Command9", "Command16"}) {
    RefuseLargeBlocks refuse(100000);
    f.Window()[button].Click();
  }
  ASSERT_EQ(seam.Boxes().size(), 4u);
  for (const auto& box : seam.Boxes()) {
    EXPECT_EQ(box,
              (tk::TestSeam::Box{"Si e' verificato un errore. Controllare il valore dei campi.",
                                 "Errore!", tk::MsgIcon::Exclamation}));
  }
  EXPECT_EQ(f.Window()["TextB"].Text(), "1");
  EXPECT_EQ(f.Window()["TextC"].Text(), "keep");
  EXPECT_EQ(seam.Beeps(), 0);

  // With memory back, the same click works.
  f.Window()["Command1"].Click();
  EXPECT_EQ(f.Window()["TextC"].Text(), "1" + std::string(200000, '0'));
  EXPECT_EQ(seam.Beeps(), 1);
}

}  // namespace
