#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string_view>

#include "dostools/bdapeek/bdapeek.h"
#include "dostools/dos/Machine.h"
#include "dostools/dos/TextOutput.h"
#include "dostools/dos/TtyPort.h"

namespace {

// The fewest rows that show everything below the title.
constexpr int kFewestRows = dos::TextConsole::kRows - 1;

constexpr char kHelp[] =
    "usage: bdapeek\n"
    "       bdapeek --help | --version\n"
    "\n"
    "Shows the BIOS data area as a hexadecimal table and lists the locations that change,\n"
    "until a mouse button is held down.\n";

}  // namespace

int main(int argc, char** argv) {
  if (dos::answer_standard_options(argc, argv, "bdapeek", kHelp)) return 0;
  int columns = 0;
  int rows = 0;
  if (!isatty(STDIN_FILENO) || !dos::terminal_size(STDOUT_FILENO, columns, rows)) {
    std::fputs("bdapeek: va avviato in un terminale (ingresso e uscita).\n", stderr);
    return 1;
  }
  if (columns < dos::TextConsole::kColumns || rows < kFewestRows) {
    std::fprintf(stderr,
                 "bdapeek: il terminale deve avere almeno %d colonne e %d righe (ne ha %d x %d).\n",
                 dos::TextConsole::kColumns, kFewestRows, columns, rows);
    return 1;
  }
  try {
    {
      dos::TtyPort port(STDIN_FILENO, STDOUT_FILENO);
      dos::Machine machine(port);
      // One row short, the title is what goes: the screen scrolls it away in time anyway.
      machine.set_terminal_rows(rows);
      bdapeek::Monitor(machine).run();
    }
    // The screen stays as the monitor left it; what runs next starts on a line of its own.
    std::fputs("\n", stdout);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bdapeek: %s\n", e.what());
    return 1;
  }
  return 0;
}
