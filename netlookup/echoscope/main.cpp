#include "netlookup/echoscope/Form1.h"
#include "toolkit/CommandLine.h"
#include "toolkit/Toolkit.h"

int main(int argc, char** argv) {
  // Answered before the application object exists, so no display is needed for them.
  if (const auto status = tk::AnswerStandardOptions(
          argc, argv,
          {.name = "echoscope",
           .summary = "Sends one ICMP echo request to a host and shows the fields of the reply.",
           .usage = ""}))
    return *status;
  tk::Application app(argc, argv, "echoscope");
  echoscope::Form1 form;
  return app.Run(form.Window());
}
