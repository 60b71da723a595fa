// Our stand-in for the printer device "lpt1:": the data goes to the system's print spooler, or,
// where there is none, straight to the first parallel port.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace scribola {

struct PrinterPorts {
  // Started directly (looked up on PATH, no shell) with the data on its standard input.
  std::vector<std::string> spooler = {"lp", "-s"};
  // Used only when the spooler program is not there at all. Never created.
  std::string device = "/dev/lp0";
};

struct PrintOutcome {
  bool ok = false;
  std::string where;   // the spooler program or the device that was used
  std::string reason;  // why it failed, as the system or the spooler put it
};

PrintOutcome PrintBytes(std::string_view data, const PrinterPorts& ports = {});

// What "Stampa" sends: the heading, an empty line, the text and a final line break.
std::string PrintJob(std::string_view heading, std::string_view text);

}  // namespace scribola
