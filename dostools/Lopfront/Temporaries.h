#pragma once
// The temporary files of one run, removed when a signal interrupts it.

#include <string>

#include "dostools/dos/FileServices.h"

namespace lopfront {

// While it exists, interrupt, termination, hang-up and the other signals that end a process
// remove the temporary files it knows of before they end the run as they would have. Signals
// the run was started ignoring stay ignored. Only one may exist at a time.
class Temporaries {
 public:
  static constexpr int kSlots = 2;

  Temporaries();
  ~Temporaries();
  Temporaries(const Temporaries&) = delete;
  Temporaries& operator=(const Temporaries&) = delete;

  // Creates the file with DOS function 3Ch and keeps it in `slot` until released; the signals
  // wait meanwhile, so no moment passes with the file made and not known.
  dos::FileResult<dos::FileHandle> create(int slot, const std::string& path);
  // Renames the slot's file to `to`, and forgets it when that succeeded; false with errno set
  // when the rename failed.
  bool rename_to(int slot, const std::string& to);
  // Deletes the slot's file and forgets it.
  void remove(int slot);
  // Forgets the slot's file without deleting it: the name no longer leads to our file.
  void forget(int slot);

 private:
  class HoldSignals;
};

}  // namespace lopfront
