#include "numerion/app/Form1.h"

int main(int argc, char** argv) {
  tk::Application app(argc, argv, "numerion");
  Form1 form;
  return app.Run(form.Window());
}
