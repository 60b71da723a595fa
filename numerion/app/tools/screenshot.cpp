// numerion_screenshot OUT.png [BOX=TEXT ...] [click=COMMAND ...]
// Opens the calculator offscreen, types into the boxes, presses buttons and saves the window.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "numerion/app/Form1.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT.png [BOX=TEXT ...] [click=COMMAND ...]\n", argv[0]);
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  tk::Application app(argc, argv, "numerion");
  tk::TestSeam seam;  // message boxes would wait for a click nobody makes
  Form1 form;
  form.Window().Show();
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    size_t eq = arg.find('=');
    if (eq == std::string::npos) continue;
    std::string key = arg.substr(0, eq), value = arg.substr(eq + 1);
    if (key == "click") {
      form.Window()[value].Click();
    } else {
      form.Window()[key].SetText(value);
    }
  }
  if (!form.Window().SaveScreenshot(argv[1])) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
