#include "netlookup/echoscope/Form1.h"
#include "toolkit/Toolkit.h"

int main(int argc, char** argv) {
  tk::Application app(argc, argv, "echoscope");
  echoscope::Form1 form;
  return app.Run(form.Window());
}
