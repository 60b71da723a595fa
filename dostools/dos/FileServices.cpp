/*
 * Carries out DOS file services with POSIX calls and reports each outcome as a FileResult. A
 * failed call's errno goes through fail, which picks the DOS code from the errno, the kind of
 * operation and sometimes the path; fail_with is for cases where the service chooses the code
 * itself. Handles are plain descriptors with no table behind them, so the caller owns each one
 * from open_file or create_file until close_file.
 */
#include "dostools/dos/FileServices.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dos {
namespace {

// The kind of operation, needed because one errno can call for different DOS codes: EIO becomes
// ReadFault on a read but WriteFault on a write.
enum class Op { Open, Read, Write, Other };

// Tells a missing file from a missing directory. "a/b" checks "a", "/b" keeps the slash and checks
// the root, and a bare name lies in the current directory, taken to exist.
bool parent_exists(const char* path) {
  std::string p(path);
  const auto slash = p.find_last_of('/');
  if (slash == std::string::npos) return true;
  p.resize(slash == 0 ? 1 : slash);
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FileError to_dos_error(int err, Op op, const char* path = nullptr) {
  switch (err) {
    case ENOENT:
      return (path != nullptr && !parent_exists(path)) ? FileError::PathNotFound
                                                       : FileError::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return FileError::PathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case EEXIST:
    case ELOOP:
    case EBUSY:
    case ENOTEMPTY:
      return FileError::AccessDenied;
    case EMFILE:
    case ENFILE:
      return FileError::TooManyOpenFiles;
    case EBADF:
      return FileError::InvalidHandle;
    case ENOMEM:
      return FileError::InsufficientMemory;
    case EXDEV:
      return FileError::NotSameDevice;
    // A seek to before the start of the file arrives here as Op::Other and gives InvalidFunction.
    case EINVAL:
      return op == Op::Other ? FileError::InvalidFunction : FileError::GeneralFailure;
    default:
      if (op == Op::Read) return FileError::ReadFault;
      if (op == Op::Write) return FileError::WriteFault;
      return FileError::GeneralFailure;
  }
}

// err is a copy of errno, so the stat made by parent_exists during translation cannot alter the
// sys_error stored afterwards.
template <typename T>
FileResult<T> fail(int err, Op op, const char* path = nullptr) {
  FileResult<T> r;
  r.error = to_dos_error(err, op, path);
  r.sys_error = err;
  return r;
}

template <typename T>
FileResult<T> fail_with(FileError error, int err) {
  FileResult<T> r;
  r.error = error;
  r.sys_error = err;
  return r;
}

template <typename T>
FileResult<T> done(T value) {
  FileResult<T> r;
  r.value = value;
  return r;
}

// Looks at the mode alone, not at who is asking: 0444 has no write bit, 0464 has one through its
// group.
bool has_write_bit(mode_t mode) {
  return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

}  // namespace

FileResult<FileHandle> open_file(const char* path, std::uint8_t access_code) {
  int flags = O_CLOEXEC;
  // Only the low three bits choose the mode: 0x42 & 0x07 = 2 opens for reading and writing, while
  // 3 to 7 are refused.
  switch (access_code & 0x07) {
    case kAccessRead:
      flags |= O_RDONLY;
      break;
    case kAccessWrite:
      flags |= O_WRONLY;
      break;
    case kAccessReadWrite:
      flags |= O_RDWR;
      break;
    default:
      return fail_with<FileHandle>(FileError::InvalidAccessCode, EINVAL);
  }
  int fd;
  do {
    fd = ::open(path, flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fail<FileHandle>(errno, Op::Open, path);
  if ((access_code & 0x07) != kAccessRead) {
    // The read-only attribute holds for every user, root included.
    struct stat st {};
    // Asks the descriptor rather than the path, so the answer concerns the very file opened.
    // Devices are exempt, as only regular files carry the attribute.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !has_write_bit(st.st_mode)) {
      ::close(fd);
      return fail_with<FileHandle>(FileError::AccessDenied, EACCES);
    }
  }
  return done(fd);
}

FileResult<FileHandle> create_file(const char* path, std::uint16_t attribute) {
  if ((attribute & (kAttrVolumeLabel | kAttrDirectory)) != 0)
    return fail_with<FileHandle>(FileError::AccessDenied, EINVAL);
  // The mode governs later opens; even with 0400 the handle returned here can write.
  const mode_t mode = (attribute & kAttrReadOnly) != 0 ? 0400 : 0600;
  // O_EXCL also refuses to follow a symbolic link, dangling or not, at the last component.
  const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  // Replacing a file normally takes two rounds: the first meets EEXIST and unlinks the old file,
  // the second creates the new one. The limit stops an endless contest with a process that keeps
  // recreating the name.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd = ::open(path, flags, mode);
    if (fd >= 0) return done(fd);
    if (errno == EINTR) continue;
    if (errno != EEXIST) return fail<FileHandle>(errno, Op::Open, path);
    struct stat st {};
    if (::lstat(path, &st) != 0) {
      if (errno == ENOENT) continue;  // gone meanwhile: create it now
      return fail<FileHandle>(errno, Op::Open, path);
    }
    if (S_ISLNK(st.st_mode) || (S_ISREG(st.st_mode) && has_write_bit(st.st_mode))) {
      // ENOENT means the name has already gone, which is just what the next round needs.
      if (::unlink(path) != 0 && errno != ENOENT) return fail<FileHandle>(errno, Op::Open, path);
      continue;
    }
    // A directory, a device, or a read-only file: DOS refuses these too.
    return fail_with<FileHandle>(FileError::AccessDenied, S_ISDIR(st.st_mode) ? EISDIR : EACCES);
  }
  return fail_with<FileHandle>(FileError::AccessDenied, EEXIST);
}

FileResult<std::int64_t> seek_file(FileHandle handle, std::int64_t offset, std::uint8_t method) {
  int whence;
  switch (method) {
    case kSeekFromStart:
      whence = SEEK_SET;
      break;
    case kSeekFromCurrent:
      whence = SEEK_CUR;
      break;
    case kSeekFromEnd:
      whence = SEEK_END;
      break;
    default:
      return fail_with<std::int64_t>(FileError::InvalidFunction, EINVAL);
  }
  // Offset 0 from the end returns the file's size; offset -10 in a 100-byte file returns 90.
  const off_t pos = ::lseek(handle, static_cast<off_t>(offset), whence);
  if (pos < 0) return fail<std::int64_t>(errno, Op::Other);
  return done<std::int64_t>(pos);
}

FileResult<std::uint16_t> read_file(FileHandle handle, void* buffer, std::uint16_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::uint16_t got = 0;
  // A pipe may deliver fewer bytes than asked, so reading goes on until count is reached or the
  // input ends. got never exceeds count, so it fits in 16 bits.
  while (got < count) {
    const ssize_t n = ::read(handle, out + got, count - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (got > 0) break;  // deliver what arrived; the next read reports the failure
      return fail<std::uint16_t>(errno, Op::Read);
    }
    if (n == 0) break;
    got = static_cast<std::uint16_t>(got + n);
  }
  return done(got);
}

FileResult<std::uint16_t> write_file(FileHandle handle, const void* buffer, std::uint16_t count) {
  if (count == 0) {
    // With the position at 500, a 200-byte file grows to 500 bytes, the gap reading as zeros, and
    // an 800-byte file is cut to 500.
    const off_t pos = ::lseek(handle, 0, SEEK_CUR);
    if (pos < 0) return fail<std::uint16_t>(errno, Op::Write);
    if (::ftruncate(handle, pos) != 0) return fail<std::uint16_t>(errno, Op::Write);
    return done<std::uint16_t>(0);
  }
  const auto* in = static_cast<const unsigned char*>(buffer);
  std::uint16_t put = 0;
  // A disk already full gives ok() with a value of 0, so callers must compare the value with count
  // as well as test ok().
  while (put < count) {
    const ssize_t n = ::write(handle, in + put, count - put);
    if (n < 0) {
      if (errno == EINTR) continue;
      // DOS tells a full disk by the count alone.
      if (put > 0 || errno == ENOSPC || errno == EFBIG || errno == EDQUOT) break;
      return fail<std::uint16_t>(errno, Op::Write);
    }
    if (n == 0) break;
    put = static_cast<std::uint16_t>(put + n);
  }
  return done(put);
}

// An error held back from earlier writes can surface here, hence Op::Write, which turns EIO into
// WriteFault.
FileResult<bool> close_file(FileHandle handle) {
  // Linux releases the descriptor even when close reports an error, so never retry it.
  if (::close(handle) != 0 && errno != EINTR) return fail<bool>(errno, Op::Write);
  return done(true);
}

FileResult<bool> delete_file(const char* path) {
  if (::unlink(path) != 0) return fail<bool>(errno, Op::Other, path);
  return done(true);
}

FileResult<bool> rename_file(const char* from, const char* to) {
  // The kernel checks for the target and renames in one step; an existing target gives EEXIST,
  // reported as AccessDenied.
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return done(true);
  if (errno != EINVAL && errno != ENOSYS) return fail<bool>(errno, Op::Other, from);
  // The file system cannot refuse to replace by itself: look first.
  struct stat st {};
  // lstat makes even a dangling symbolic link count as an existing target.
  if (::lstat(to, &st) == 0) return fail_with<bool>(FileError::AccessDenied, EEXIST);
  if (::rename(from, to) != 0) return fail<bool>(errno, Op::Other, from);
  return done(true);
}

FileResult<bool> commit_file(FileHandle handle) {
  // A handle that cannot be synced, such as a pipe, fails with EINVAL and so reports
  // GeneralFailure.
  if (::fsync(handle) != 0) return fail<bool>(errno, Op::Write);
  return done(true);
}

}  // namespace dos
