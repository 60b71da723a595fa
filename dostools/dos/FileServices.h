#pragma once
// The DOS file-handle services (interrupt 21h) as the DOS programs use them, on POSIX file
// descriptors. Data moves byte for byte: there is no text translation anywhere.

#include <cstdint>

namespace dos {

// A DOS file handle. Here it is the POSIX descriptor itself.
using FileHandle = int;

// The DOS error codes these services report (the value DOS leaves in AX with carry set).
enum class FileError : std::uint16_t {
  None = 0x00,
  InvalidFunction = 0x01,
  FileNotFound = 0x02,
  PathNotFound = 0x03,
  TooManyOpenFiles = 0x04,
  AccessDenied = 0x05,
  InvalidHandle = 0x06,
  InsufficientMemory = 0x08,
  InvalidAccessCode = 0x0C,
  NotSameDevice = 0x11,
  WriteFault = 0x1D,
  ReadFault = 0x1E,
  GeneralFailure = 0x1F,
};

// What a service returns: a value (a handle, a count, a position) or a failure.
template <typename T>
struct FileResult {
  T value{};
  FileError error = FileError::None;
  int sys_error = 0;  // the errno behind a failure, kept for diagnosis
  bool ok() const { return error == FileError::None; }
};

// Access codes of function 3Dh (the low three bits of AL; the sharing bits are ignored).
inline constexpr std::uint8_t kAccessRead = 0;
inline constexpr std::uint8_t kAccessWrite = 1;
inline constexpr std::uint8_t kAccessReadWrite = 2;

// Methods of function 42h.
inline constexpr std::uint8_t kSeekFromStart = 0;
inline constexpr std::uint8_t kSeekFromCurrent = 1;
inline constexpr std::uint8_t kSeekFromEnd = 2;

// Attribute bits of function 3Ch.
inline constexpr std::uint16_t kAttrReadOnly = 0x01;
inline constexpr std::uint16_t kAttrVolumeLabel = 0x08;
inline constexpr std::uint16_t kAttrDirectory = 0x10;

// 3Dh: opens an existing file. A file with no write permission bit stands for the read-only
// attribute and cannot be opened for writing, whoever runs the program.
FileResult<FileHandle> open_file(const char* path, std::uint8_t access_code);

// 3Ch: creates a file, or empties an existing one, and opens it for reading and writing.
// The new file is private to its owner (0600; 0400 with the read-only attribute). A symbolic
// link at `path` is never followed, and an existing file is replaced by a new empty one rather
// than truncated in place, so nothing reachable through another name is ever written. A
// directory or a read-only file of that name makes it fail with AccessDenied.
FileResult<FileHandle> create_file(const char* path, std::uint16_t attribute);

// 42h: moves the file position and returns the new position from the start of the file.
// Positions are 64-bit so that files of 2 GiB and more are measured correctly.
FileResult<std::int64_t> seek_file(FileHandle handle, std::int64_t offset, std::uint8_t method);

// 3Fh: reads up to `count` bytes; returns how many were read, 0 at the end of the file.
FileResult<std::uint16_t> read_file(FileHandle handle, void* buffer, std::uint16_t count);

// 40h: writes `count` bytes and returns how many were written. A full disk (or a file-size
// limit) shows as a count below `count`, not as a failure. A count of 0 cuts or extends the
// file to the current position.
FileResult<std::uint16_t> write_file(FileHandle handle, const void* buffer, std::uint16_t count);

// 3Eh: closes a handle.
FileResult<bool> close_file(FileHandle handle);

// 41h: deletes a file by name (never a directory).
FileResult<bool> delete_file(const char* path);

// 56h: renames a file. Like DOS it never replaces an existing file (AccessDenied) and cannot
// move a file to another device (NotSameDevice).
FileResult<bool> rename_file(const char* from, const char* to);

// 68h: commits a file's data to the disk.
FileResult<bool> commit_file(FileHandle handle);

}  // namespace dos
