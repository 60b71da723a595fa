#include <unistd.h>

#include <cstdio>
#include <exception>

#include "dostools/bdapeek/bdapeek.h"
#include "dostools/dos/Machine.h"
#include "dostools/dos/TtyPort.h"

int main() {
  int columns = 0;
  int rows = 0;
  if (!isatty(STDIN_FILENO) || !dos::terminal_size(STDOUT_FILENO, columns, rows)) {
    std::fputs("bdapeek: va avviato in un terminale (ingresso e uscita).\n", stderr);
    return 1;
  }
  if (columns < dos::TextConsole::kColumns || rows < dos::TextConsole::kRows) {
    std::fprintf(stderr,
                 "bdapeek: il terminale deve avere almeno %d colonne e %d righe (ne ha %d x %d).\n",
                 dos::TextConsole::kColumns, dos::TextConsole::kRows, columns, rows);
    return 1;
  }
  try {
    dos::TtyPort port(STDIN_FILENO, STDOUT_FILENO);
    dos::Machine machine(port);
    bdapeek::Monitor(machine).run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bdapeek: %s\n", e.what());
    return 1;
  }
  return 0;
}
