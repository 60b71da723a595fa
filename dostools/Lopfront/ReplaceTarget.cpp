#include "dostools/Lopfront/ReplaceTarget.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

#include "dostools/Lopfront/Lopfront.h"

namespace lopfront {
namespace {

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True while `name` still names the file open on `handle`: in a shared directory someone
// could have put another file there, which must be neither moved nor deleted.
bool names_handle(const char* name, dos::FileHandle handle) {
  struct stat by_name {
  }, by_handle{};
  return ::lstat(name, &by_name) == 0 && ::fstat(handle, &by_handle) == 0 &&
         same_file(by_name, by_handle);
}

std::string parent_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a rename durable; a failure here cannot undo the rename, so it is not reported.
void sync_directory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The target's owner (where we may give it) and mode. The owner goes first because a change
// of owner clears the set-id bits.
bool take_on_identity(dos::FileHandle handle, const struct stat& target) {
  struct stat own {};
  if (::fstat(handle, &own) != 0) return false;
  if (own.st_uid != target.st_uid || own.st_gid != target.st_gid) {
    // Only root may give a file away; others keep what they are allowed to.
    if (::fchown(handle, target.st_uid, target.st_gid) != 0)
      (void)::fchown(handle, static_cast<uid_t>(-1), target.st_gid);
  }
  return ::fchmod(handle, target.st_mode & 07777) == 0;
}

// Copies the complete temporary file to a new file beside the target, then renames that one
// over the target.
ReplaceOutcome copy_beside_target(dos::FileHandle temp, const std::string& target_path,
                                  const struct stat& target, char* buffer) {
  const std::string dir = parent_of(target_path);
  std::string name = dir + "/.LOPFRONT.XXXXXX";
  const int out = ::mkostemp(name.data(), O_CLOEXEC);
  if (out < 0) return ReplaceOutcome::NoRoom;

  ReplaceOutcome outcome = ReplaceOutcome::Replaced;
  if (!dos::seek_file(temp, 0, dos::kSeekFromStart).ok()) {
    outcome = ReplaceOutcome::Failed;
  } else {
    switch (copy_blocks(temp, out, buffer)) {
      case CopyOutcome::Complete:
        break;
      case CopyOutcome::ReadFailed:
        outcome = ReplaceOutcome::Failed;
        break;
      case CopyOutcome::WriteShort:
        outcome = ReplaceOutcome::NoRoom;
        break;
    }
  }
  if (outcome == ReplaceOutcome::Replaced && !take_on_identity(out, target))
    outcome = ReplaceOutcome::Failed;
  if (outcome == ReplaceOutcome::Replaced && !dos::commit_file(out).ok())
    outcome = ReplaceOutcome::NoRoom;
  if (!dos::close_file(out).ok() && outcome == ReplaceOutcome::Replaced)
    outcome = ReplaceOutcome::NoRoom;
  if (outcome == ReplaceOutcome::Replaced && ::rename(name.c_str(), target_path.c_str()) != 0)
    outcome = ReplaceOutcome::Failed;
  if (outcome == ReplaceOutcome::Replaced) {
    sync_directory(dir);
  } else {
    ::unlink(name.c_str());
  }
  return outcome;
}

}  // namespace

ReplaceOutcome replace_target(dos::FileHandle temp, const std::string& target_path,
                              const struct stat& target_status, char* buffer) {
  ReplaceOutcome outcome = ReplaceOutcome::Replaced;
  if (!take_on_identity(temp, target_status)) outcome = ReplaceOutcome::Failed;
  // The new content must be on disk before it takes the target's name.
  if (outcome == ReplaceOutcome::Replaced && !dos::commit_file(temp).ok())
    outcome = ReplaceOutcome::NoRoom;

  const bool ours = names_handle(kTempName, temp);
  if (!ours && outcome == ReplaceOutcome::Replaced) outcome = ReplaceOutcome::Failed;

  bool moved = false;
  if (outcome == ReplaceOutcome::Replaced) {
    if (::rename(kTempName, target_path.c_str()) == 0) {
      moved = true;
      sync_directory(parent_of(target_path));
    } else if (errno == EXDEV) {
      outcome = copy_beside_target(temp, target_path, target_status, buffer);
    } else {
      outcome = ReplaceOutcome::Failed;
    }
  }
  dos::close_file(temp);
  if (!moved && ours) dos::delete_file(kTempName);
  return outcome;
}

}  // namespace lopfront
