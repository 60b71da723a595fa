#include "numerion/app/Form1.h"

#include <chrono>

#include "toolkit/Busy.h"

int main(int argc, char** argv) {
  tk::Application app(argc, argv, "numerion");
  Form1 form;
  // Closing the window during a command ends the program within a second, stopped or not: a
  // command holds nothing that must be saved.
  tk::SetCloseDeadline(std::chrono::milliseconds(900));
  return app.Run(form.Window());
}
