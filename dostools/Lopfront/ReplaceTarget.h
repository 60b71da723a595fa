#pragma once

#include <string>

#include <sys/stat.h>

#include "dostools/Lopfront/Temporaries.h"
#include "dostools/dos/FileServices.h"

namespace lopfront {

// The slots of Temporaries: the temporary file in the current directory, and the copy beside
// the target when the two lie on different file systems.
inline constexpr int kCurrentDirectorySlot = 0;
inline constexpr int kBesideTargetSlot = 1;

enum class ReplaceOutcome {
  Replaced,  // the target now holds the new content
  NoRoom,    // the new content could not be written out in full
  Failed,    // it could not be put in the target's place
};

// Puts the complete temporary file `temp` (open, named kTempName in the current directory and
// known to `temporaries`) in the place of the target, whose real path and status are given:
// with the target's owner, mode and extended attributes, flushed to disk, by an atomic rename
// over it. Across file systems the content is first copied to kTempName beside the target.
// Whatever happens the target is either left as it was or wholly replaced, and no temporary
// file of ours remains. Closes `temp`.
ReplaceOutcome replace_target(Temporaries& temporaries, dos::FileHandle temp,
                              const std::string& target_path, const struct stat& target_status,
                              char* buffer);

}  // namespace lopfront
