#pragma once

#include <string>

#include <sys/stat.h>

#include "dostools/dos/FileServices.h"

namespace lopfront {

enum class ReplaceOutcome {
  Replaced,  // the target now holds the new content
  NoRoom,    // the new content could not be written out in full
  Failed,    // it could not be put in the target's place
};

// Puts the complete temporary file `temp` (open, named kTempName in the current directory) in
// the place of the target, whose real path and status are given: with the target's owner and
// mode, flushed to disk, by an atomic rename over it. Across file systems the content is first
// copied next to the target. Whatever happens the target is either left as it was or wholly
// replaced, and no temporary file of ours remains. Closes `temp`.
ReplaceOutcome replace_target(dos::FileHandle temp, const std::string& target_path,
                              const struct stat& target_status, char* buffer);

}  // namespace lopfront
