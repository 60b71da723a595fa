#pragma once
// Lopfront: removes a number of bytes from the head of a file, through "LOPFRONT.TMP" in the
// current directory.

#include <cstdint>

#include "dostools/dos/FileServices.h"

namespace lopfront {

inline constexpr char kTempName[] = "LOPFRONT.TMP";
inline constexpr std::uint16_t kBlockSize = 32000;

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Messages, all on standard error; "\n" is the line end of the host (CR LF on DOS, LF here).
inline constexpr const char* kUsage[] = {
    "Please run again typing file name and number of bytes to chop.\n", "Example:\n\n",
    "\tLopfront FILE.EXT 1254\n"};
inline constexpr char kNotAvailable[] = "File not available.\n";
inline constexpr char kInvalidSize[] = "Invalid size.\n";
inline constexpr const char* kDiskMessages[] = {
    "\nDisk must be unprotected and have AT LEAST enough free\n",
    "space to hold the resulting (chopped) file.\n"};
inline constexpr char kIsTempFile[] = "Cannot chop the temporary file LOPFRONT.TMP.\n";
inline constexpr char kReadError[] = "Error reading file: file unchanged.\n";
inline constexpr char kReplaceError[] = "Cannot replace file: file unchanged.\n";

inline constexpr char kHelp[] =
    "usage: Lopfront FILE COUNT\n"
    "       Lopfront --help | --version\n"
    "\n"
    "Removes the first COUNT bytes of FILE, through LOPFRONT.TMP in the current directory.\n";

enum class CopyOutcome { Complete, ReadFailed, WriteShort };

// Copies from the current position of `from` to its end into `to`, one read and one write of
// at most kBlockSize bytes per block through `buffer`.
CopyOutcome copy_blocks(dos::FileHandle from, dos::FileHandle to, char* buffer);

// The whole command; returns the exit status.
int run(int argc, const char* const* argv);

}  // namespace lopfront
