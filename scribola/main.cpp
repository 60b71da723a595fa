/*
 * Answers the standard options first, so help works without a display, then builds the
 * application, rejects a bad command line with status 2, and hands the form, with any named file,
 * to the event loop.
 */
#include <cstdio>

#include "scribola/Arguments.h"
#include "scribola/Form1.h"
#include "toolkit/CommandLine.h"
#include "toolkit/Toolkit.h"

int main(int argc, char** argv) {
  if (auto status = tk::AnswerStandardOptions(
          argc, argv, {"scribola", "open, save, delete and print plain-text files", "[FILE]"}))
    return *status;
  tk::Application app(argc, argv, "scribola");
  scribola::Arguments args = scribola::ParseArguments(argc, argv);
  if (!args.error.empty()) {
    std::fprintf(stderr, "scribola: %s\n", args.error.c_str());
    return 2;
  }
  scribola::Form1 form;
  if (args.file) form.OpenOnLoad(*args.file);
  return app.Run(form.Window());
}
