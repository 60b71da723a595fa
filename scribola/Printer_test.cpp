/*
 * Runs PrintBytes against real child processes and files: shell scripts in a scratch folder play
 * the spooler, and a plain file or /dev/full plays the device. A spooler path that does not exist
 * makes the spawn fail with ENOENT, the one error that sends the data on to the device.
 */
#include "scribola/Printer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdlib>
#include <string>

#include "testing/ScratchFiles.h"

namespace scribola {
namespace {

using kit::testing::ReadBytes;
using kit::testing::ScratchDir;
using kit::testing::WriteBytes;

// A stand-in spooler: a script in the scratch folder, given by its full path.
std::string Script(const ScratchDir& dir, const std::string& name, const std::string& body) {
  std::string path = dir / name;
  WriteBytes(path, "#!/bin/sh\n" + body + "\n");
  // Without the execute bit the spawn would fail with EACCES, which is reported as the spooler's
  // own failure.
  chmod(path.c_str(), 0755);
  return path;
}

TEST(PrintJob, HeadingBlankLineTextAndFinalBreak) {
  EXPECT_EQ(PrintJob("/home/io/lettera", "Caro\r\n"), "/home/io/lettera\r\n\r\nCaro\r\n\r\n");
  EXPECT_EQ(PrintJob("", ""), "\r\n\r\n\r\n");
}

TEST(PrintBytes, SpoolerGetsTheBytesOnItsStandardInputAndTheFixedArguments) {
  ScratchDir dir;
  // printf ends each argument with a bar, so "-s|" shows that exactly one was passed.
  std::string lp = Script(dir, "lp",
                          "printf '%s|' \"$@\" > '" + (dir / "args").string() + "'\ncat > '" +
                              (dir / "out").string() + "'");
  // The explicit length 6 keeps the NUL and the byte after it, which a plain C string would cut
  // off.
  std::string data = std::string("a\r\nb\0\xff", 6) + std::string(300000, 'q');  // > a pipe's fill
  PrintOutcome out = PrintBytes(data, {{lp, "-s"}, dir / "no-device"});
  EXPECT_TRUE(out.ok) << out.reason;
  EXPECT_EQ(ReadBytes(dir / "out"), data);
  EXPECT_EQ(ReadBytes(dir / "args"), "-s|");
  EXPECT_FALSE(std::filesystem::exists(dir / "no-device"));
}

TEST(PrintBytes, SpoolerFailuresAreReportedWithWhatItSaid) {
  ScratchDir dir;
  struct Case {
    std::string body, reason;
  };
  // The reason is picked in order: standard error text, signal, non-zero exit status, then the
  // write error.
  const Case cases[] = {
      {"cat >/dev/null; echo 'lp: Error - no default destination' >&2; exit 1",
       "lp: Error - no default destination"},
      {"cat >/dev/null; exit 3", "stato di uscita 3"},
      // Quits without reading: the program must not be killed by the broken pipe.
      {"exit 0", "Broken pipe"},
      {"kill -9 $$", "terminato dal segnale 9"},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string lp = Script(dir, "lp" + std::to_string(n++), c.body);
    // 1 MiB overfills the pipe, so "exit 0" ends in EPIPE; a short text could fit in the buffer
    // and count as printed.
    PrintOutcome out = PrintBytes(std::string(1 << 20, 'x'), {{lp}, dir / "no-device"});
    EXPECT_FALSE(out.ok) << c.body;
    EXPECT_EQ(out.where, lp);
    EXPECT_EQ(out.reason, c.reason) << c.body;
  }
}

TEST(PrintBytes, WithoutASpoolerTheDeviceGetsTheBytes) {
  ScratchDir dir;
  // The file must exist beforehand, because the device is opened without O_CREAT.
  WriteBytes(dir / "lp0", "");
  PrintOutcome out = PrintBytes("testo\r\n", {{dir / "nessuno-lp"}, dir / "lp0"});
  EXPECT_TRUE(out.ok) << out.reason;
  EXPECT_EQ(out.where, dir / "lp0");
  EXPECT_EQ(ReadBytes(dir / "lp0"), "testo\r\n");
}

TEST(PrintBytes, NoSpoolerAndNoDeviceIsAFailureAndCreatesNothing) {
  ScratchDir dir;
  PrintOutcome out = PrintBytes("testo", {{dir / "nessuno-lp"}, dir / "lp0"});
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.where, dir / "lp0");
  // Both failures are joined: the device's error, then "; ", the spooler's path and its ENOENT
  // text.
  EXPECT_NE(out.reason.find("No such file or directory"), std::string::npos) << out.reason;
  EXPECT_NE(out.reason.find("nessuno-lp"), std::string::npos) << out.reason;
  EXPECT_FALSE(std::filesystem::exists(dir / "lp0"));
  // A device that refuses the data.
  out = PrintBytes("testo", {{dir / "nessuno-lp"}, "/dev/full"});
  // /dev/full opens normally and refuses the write, so this covers the write loop's error branch.
  EXPECT_FALSE(out.ok);
  EXPECT_NE(out.reason.find("No space left on device"), std::string::npos) << out.reason;
}

}  // namespace
}  // namespace scribola
