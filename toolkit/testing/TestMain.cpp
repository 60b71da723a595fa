#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "toolkit/Toolkit.h"

// Form tests run unattended: no display, one application object for the whole program. The
// offscreen screen is made large enough that no window is held back by it at a large font, and
// the desktop font is fixed so every machine lays the windows out alike.
int main(int argc, char** argv) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  std::string config;
  if (!platform || !*platform || std::strcmp(platform, "offscreen") == 0) {
    config = "/tmp/kit-offscreen-" + std::to_string(::getpid()) + ".json";
    if (FILE* f = std::fopen(config.c_str(), "w")) {
      std::fputs(
          R"({"screens": [{"name": "kit", "width": 2560, "height": 1600, "logicalDpi": 96}]})", f);
      std::fclose(f);
      setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
    } else {
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      config.clear();
    }
  }
  testing::InitGoogleTest(&argc, argv);
  tk::Application app(argc, argv, "kit-test");
  if (!config.empty()) std::remove(config.c_str());
  QApplication::setFont(QFont("DejaVu Sans", 9));
  return RUN_ALL_TESTS();
}
