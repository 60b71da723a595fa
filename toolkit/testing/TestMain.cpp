#include <gtest/gtest.h>

#include <cstdlib>

#include "toolkit/Toolkit.h"

// Form tests run unattended: no display, one application object for the whole program.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  tk::Application app(argc, argv, "kit-test");
  return RUN_ALL_TESTS();
}
