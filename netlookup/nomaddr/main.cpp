#include "netlookup/nomaddr/Form1.h"
#include "toolkit/CommandLine.h"
#include "toolkit/Toolkit.h"

int main(int argc, char** argv) {
  // Answered before the application object exists, so no display is needed for them.
  if (const auto status = tk::AnswerStandardOptions(
          argc, argv,
          {.name = "nomaddr",
           .summary = "Finds the host name of a dotted IPv4 address by a reverse lookup.",
           .usage = ""}))
    return *status;
  tk::Application app(argc, argv, "nomaddr");
  nomaddr::Form1 form;
  return app.Run(form.Window());
}
