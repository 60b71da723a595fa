#include "dostools/Lopfront/ReplaceTarget.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "dostools/Lopfront/Lopfront.h"

namespace lopfront {
namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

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

// The file's extended attributes (access lists among them). A file system without them, or a
// value that changes while it is read, gives what could be read.
Attributes attributes_of(const std::string& path) {
  Attributes found;
  std::vector<char> names;
  for (;;) {
    const ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
    if (size <= 0) return found;
    names.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::listxattr(path.c_str(), names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return found;
  }
  for (std::size_t at = 0; at < names.size();) {
    const std::string name(names.data() + at);
    at += name.size() + 1;
    std::string value;
    for (int attempt = 0; attempt < 3; ++attempt) {
      const ssize_t size = ::getxattr(path.c_str(), name.c_str(), nullptr, 0);
      if (size < 0) break;
      value.resize(static_cast<std::size_t>(size));
      const ssize_t got = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
      if (got >= 0) {
        value.resize(static_cast<std::size_t>(got));
        found.emplace_back(name, std::move(value));
        break;
      }
      if (errno != ERANGE) break;
    }
  }
  return found;
}

// The target's owner (where we may give it), mode and extended attributes. The owner goes first
// because a change of owner clears the set-id bits and file capabilities; the attributes go
// last so that an access list is not undone by the change of mode.
ReplaceOutcome take_on_identity(dos::FileHandle handle, const struct stat& target,
                                const Attributes& attributes) {
  struct stat own {};
  if (::fstat(handle, &own) != 0) return ReplaceOutcome::Failed;
  if (own.st_uid != target.st_uid || own.st_gid != target.st_gid) {
    // Only root may give a file away; others keep what they are allowed to.
    if (::fchown(handle, target.st_uid, target.st_gid) != 0)
      (void)::fchown(handle, static_cast<uid_t>(-1), target.st_gid);
  }
  if (::fchmod(handle, target.st_mode & 07777) != 0) return ReplaceOutcome::Failed;
  for (const auto& [name, value] : attributes) {
    if (::fsetxattr(handle, name.c_str(), value.data(), value.size(), 0) == 0) continue;
    // The file system or our rights may not allow this one; that is not room missing.
    if (errno == ENOSPC || errno == EDQUOT) return ReplaceOutcome::NoRoom;
  }
  return ReplaceOutcome::Replaced;
}

// Copies the complete temporary file to kTempName beside the target, then renames that one
// over the target.
ReplaceOutcome copy_beside_target(Temporaries& temporaries, dos::FileHandle temp,
                                  const std::string& target_path, const struct stat& target,
                                  const Attributes& attributes, char* buffer) {
  const std::string dir = parent_of(target_path);
  const std::string name = dir + "/" + kTempName;
  struct stat there {};
  if (::lstat(name.c_str(), &there) == 0 && same_file(there, target)) return ReplaceOutcome::Failed;
  // An earlier run that was killed may have left one: it goes, as in the current directory.
  const auto created = temporaries.create(kBesideTargetSlot, name);
  if (!created.ok()) return ReplaceOutcome::NoRoom;
  const dos::FileHandle out = created.value;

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
  if (outcome == ReplaceOutcome::Replaced) outcome = take_on_identity(out, target, attributes);
  if (outcome == ReplaceOutcome::Replaced && !dos::commit_file(out).ok())
    outcome = ReplaceOutcome::NoRoom;
  const bool ours = names_handle(name.c_str(), out);
  if (!dos::close_file(out).ok() && outcome == ReplaceOutcome::Replaced)
    outcome = ReplaceOutcome::NoRoom;
  if (!ours) {
    temporaries.forget(kBesideTargetSlot);
    return ReplaceOutcome::Failed;
  }
  if (outcome == ReplaceOutcome::Replaced && !temporaries.rename_to(kBesideTargetSlot, target_path))
    outcome = ReplaceOutcome::Failed;
  if (outcome == ReplaceOutcome::Replaced) {
    sync_directory(dir);
  } else {
    temporaries.remove(kBesideTargetSlot);
  }
  return outcome;
}

}  // namespace

ReplaceOutcome replace_target(Temporaries& temporaries, dos::FileHandle temp,
                              const std::string& target_path, const struct stat& target_status,
                              char* buffer) {
  const Attributes attributes = attributes_of(target_path);
  struct stat temp_status {};
  const bool same_device =
      ::fstat(temp, &temp_status) == 0 && temp_status.st_dev == target_status.st_dev;

  ReplaceOutcome outcome = ReplaceOutcome::Replaced;
  const bool ours = names_handle(kTempName, temp);
  if (!ours) outcome = ReplaceOutcome::Failed;

  bool moved = false;
  if (outcome == ReplaceOutcome::Replaced && same_device) {
    outcome = take_on_identity(temp, target_status, attributes);
    // The new content must be on disk before it takes the target's name.
    if (outcome == ReplaceOutcome::Replaced && !dos::commit_file(temp).ok())
      outcome = ReplaceOutcome::NoRoom;
    if (outcome == ReplaceOutcome::Replaced) {
      if (temporaries.rename_to(kCurrentDirectorySlot, target_path)) {
        moved = true;
        sync_directory(parent_of(target_path));
      } else if (errno != EXDEV) {
        outcome = ReplaceOutcome::Failed;
      }
    }
  }
  // Another file system, or another mount of the same one: a rename cannot reach.
  if (outcome == ReplaceOutcome::Replaced && !moved)
    outcome = copy_beside_target(temporaries, temp, target_path, target_status, attributes, buffer);
  dos::close_file(temp);
  if (!moved) {
    if (ours) {
      temporaries.remove(kCurrentDirectorySlot);
    } else {
      temporaries.forget(kCurrentDirectorySlot);
    }
  }
  return outcome;
}

}  // namespace lopfront
