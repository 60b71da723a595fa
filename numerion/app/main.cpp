#include <chrono>

#include "numerion/app/Form1.h"
#include "toolkit/Busy.h"
#include "toolkit/CommandLine.h"
#include "toolkit/Toolkit.h"

int main(int argc, char** argv) {
  // Answered before the application object exists, so no display is needed for them.
  if (const auto status = tk::AnswerStandardOptions(
          argc, argv,
          {.name = "numerion",
           .summary = "A calculator window for non-negative integers of any size.",
           .usage = ""}))
    return *status;
  tk::Application app(argc, argv, "numerion");
  Form1 form;
  // Closing the window during a command ends the program within a second, stopped or not: a
  // command holds nothing that must be saved.
  tk::SetCloseDeadline(std::chrono::milliseconds(900));
  return app.Run(form.Window());
}
