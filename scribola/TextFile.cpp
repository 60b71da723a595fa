#include "scribola/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <vector>

namespace scribola {
namespace {

std::error_code LastError() {
  return {errno, std::generic_category()};
}

bool IsNoRoom(const std::error_code& ec) {
  return ec == std::errc::no_space_on_device || ec.value() == EDQUOT;
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Some file systems report a failed write only here.
  std::error_code Close() {
    int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0 && errno != EINTR) return LastError();
    return {};
  }

 private:
  int fd_;
};

std::error_code WriteAll(int fd, std::string_view bytes, bool positioned) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = positioned
                    ? pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done))
                    : write(fd, bytes.data() + done, bytes.size() - done);
    if (n >= 0) {
      done += static_cast<size_t>(n);
    } else if (errno != EINTR) {
      return LastError();
    }
  }
  return {};
}

// Makes sure the file system has room for `size` bytes of this file before any is written.
std::error_code Reserve(int fd, size_t size) {
  if (size == 0) return {};
  if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) return {};
  if (errno != EOPNOTSUPP && errno != ENOSYS) return LastError();
  // No reservation on this file system: at least compare with the free space.
  struct stat st;
  struct statvfs vfs;
  if (fstat(fd, &st) != 0 || fstatvfs(fd, &vfs) != 0) return LastError();
  unsigned long long held = static_cast<unsigned long long>(st.st_blocks) * 512;
  unsigned long long room = static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize;
  if (size > held && size - held > room) return std::make_error_code(std::errc::no_space_on_device);
  return {};
}

// Writes over the file's own blocks: links, owner, mode and attributes stay as they are.
std::error_code RewriteInPlace(const std::string& path, std::string_view bytes) {
  Fd fd(open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return LastError();
  if (std::error_code ec = Reserve(fd.get(), bytes.size())) return ec;
  if (std::error_code ec = WriteAll(fd.get(), bytes, true)) return ec;
  if (ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0) return LastError();
  if (fsync(fd.get()) != 0) return LastError();
  return fd.Close();
}

// A file that did not exist: on failure it goes again, so nothing half written is left.
std::error_code WriteNewFile(const std::string& path, std::string_view bytes) {
  bool created = true;
  int raw = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (raw < 0 && errno == EEXIST) {
    // A link to a file that is not there yet, or a file made meanwhile.
    created = false;
    raw = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  }
  if (raw < 0) return LastError();
  Fd fd(raw);
  std::error_code ec = Reserve(fd.get(), bytes.size());
  if (!ec) ec = WriteAll(fd.get(), bytes, true);
  if (!ec && ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0) ec = LastError();
  if (!ec && fsync(fd.get()) != 0) ec = LastError();
  std::error_code closed = fd.Close();
  if (!ec) ec = closed;
  if (ec && created) unlink(path.c_str());
  return ec;
}

// Devices and pipes: no content of their own to keep.
std::error_code WriteDevice(const std::string& path, std::string_view bytes) {
  // Non-blocking open: a pipe of that name with no reader fails at once instead of hanging the
  // window; writes then block as usual.
  Fd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
  if (fd.get() < 0) return LastError();
  fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  if (std::error_code ec = WriteAll(fd.get(), bytes, false)) return ec;
  return fd.Close();
}

// Gives the copy every extended attribute of the original; false when one cannot be.
bool CopyAttributes(const std::string& from, int to) {
  ssize_t size = listxattr(from.c_str(), nullptr, 0);
  if (size < 0) return errno == ENOTSUP;
  std::vector<char> names(static_cast<size_t>(size) + 1);
  size = listxattr(from.c_str(), names.data(), names.size());
  if (size < 0) return false;
  for (ssize_t at = 0; at < size;) {
    const char* name = names.data() + at;
    at += static_cast<ssize_t>(strlen(name)) + 1;
    ssize_t len = getxattr(from.c_str(), name, nullptr, 0);
    if (len < 0) return false;
    std::vector<char> value(static_cast<size_t>(len) + 1);
    len = getxattr(from.c_str(), name, value.data(), value.size());
    if (len < 0 || fsetxattr(to, name, value.data(), static_cast<size_t>(len), 0) != 0)
      return false;
  }
  return true;
}

enum class Replaced { Done, Failed, NotThisWay };

// The new text in a temporary file beside the old one, flushed, then renamed over it. Gives
// NotThisWay, having left nothing behind, wherever the copy could not be the file in full.
Replaced ReplaceByRename(const std::string& target, const struct stat& old, std::string_view bytes,
                         std::error_code& ec) {
  if (old.st_nlink != 1) return Replaced::NotThisWay;
  if (geteuid() != 0 && old.st_uid != geteuid()) return Replaced::NotThisWay;
  size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? "."
                       : slash == 0               ? "/"
                                                  : target.substr(0, slash);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // The copy has no name until it is written in full, so a save cut short (the program killed)
  // leaves nothing behind; where the file system has no unnamed files it gets its name at once.
  // The name is hidden, so the editor itself never finds it as a document.
  std::string prefix =
      (slash == std::string::npos ? "" : target.substr(0, slash + 1)) + "." + base + ".";
  std::string temp = prefix + "XXXXXX";
  int raw = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  bool named = raw < 0;
  if (named) raw = mkostemp(temp.data(), O_CLOEXEC);
  if (raw < 0) return Replaced::NotThisWay;
  Fd fd(raw);
  auto giveUp = [&](Replaced how) {
    if (named) unlink(temp.c_str());
    return how;
  };
  struct stat mine;
  if (fstat(fd.get(), &mine) != 0) return giveUp(Replaced::NotThisWay);
  if ((mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) &&
      fchown(fd.get(), old.st_uid, old.st_gid) != 0)
    return giveUp(Replaced::NotThisWay);
  if (fchmod(fd.get(), old.st_mode & 07777) != 0) return giveUp(Replaced::NotThisWay);
  if (!CopyAttributes(target, fd.get())) return giveUp(Replaced::NotThisWay);
  ec = WriteAll(fd.get(), bytes, true);
  if (!ec && fsync(fd.get()) != 0) ec = LastError();
  // No room for two copies: rewriting in place may still fit.
  if (ec) return giveUp(IsNoRoom(ec) ? Replaced::NotThisWay : Replaced::Failed);
  if (!named) {
    std::string self = "/proc/self/fd/" + std::to_string(fd.get());
    std::random_device random;
    for (int attempt = 0; attempt < 100 && !named; ++attempt) {
      temp = prefix + std::to_string(random());
      if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        named = true;
      } else if (errno != EEXIST) {
        break;
      }
    }
    if (!named) return Replaced::NotThisWay;
  }
  if ((ec = fd.Close())) return giveUp(IsNoRoom(ec) ? Replaced::NotThisWay : Replaced::Failed);
  if (rename(temp.c_str(), target.c_str()) != 0) return giveUp(Replaced::NotThisWay);
  // The new name must outlast a crash as well.
  Fd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) fsync(dir.get());
  return Replaced::Done;
}

}  // namespace

std::string FullFileName(std::string_view name, std::string_view extension) {
  std::string full(name);
  full += '.';
  full += extension;
  return full;
}

NameParts SplitFileName(std::string_view path) {
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return {std::string(path), {}};
  return {std::string(path.substr(0, dot)), std::string(path.substr(dot + 1))};
}

std::string NameBoxStart(const std::string& programFolder) {
  if (access(programFolder.c_str(), W_OK) == 0) return programFolder;
  std::unique_ptr<char, decltype(&free)> here(getcwd(nullptr, 0), &free);
  return here ? std::string(here.get()) : programFolder;
}

std::string_view FirstLineBreak(std::string_view text) {
  size_t at = text.find_first_of("\r\n");
  if (at == std::string_view::npos) return "\r\n";
  if (text[at] == '\n') return "\n";
  return at + 1 < text.size() && text[at + 1] == '\n' ? "\r\n" : "\r";
}

std::string WithFinalLineBreak(std::string_view text) {
  std::string out(text);
  if (!text.empty() && text.back() != '\n' && text.back() != '\r') out += FirstLineBreak(text);
  return out;
}

std::string WithLineBreaks(std::string_view text, std::string_view form) {
  if (form == "\r\n") return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  for (size_t at; (at = text.find("\r\n", pos)) != std::string_view::npos; pos = at + 2) {
    out.append(text.substr(pos, at - pos));
    out.append(form);
  }
  out.append(text.substr(pos));
  return out;
}

bool FindNormalFile(const std::string& path, std::error_code& error) {
  error.clear();
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) error = LastError();
    return false;
  }
  size_t slash = path.rfind('/');
  std::string_view base = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  return S_ISREG(st.st_mode) && !base.starts_with('.');
}

std::error_code ReadWholeFile(const std::string& path, std::string& bytes) {
  Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return LastError();
  std::string data;
  struct stat st;
  if (fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    if (static_cast<unsigned long long>(st.st_size) > data.max_size()) throw std::bad_alloc();
    data.reserve(static_cast<size_t>(st.st_size));
  }
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd.get(), buf, sizeof buf);
    if (n > 0) {
      data.append(buf, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      return LastError();
    }
  }
  bytes = std::move(data);
  return {};
}

std::error_code WriteWholeFile(const std::string& path, std::string_view bytes) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return LastError();
    return WriteNewFile(path, bytes);
  }
  if (!S_ISREG(st.st_mode)) return WriteDevice(path, bytes);
  // Through a symbolic link it is the file it names that is replaced; the link stays.
  std::string target = path;
  if (std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free); real)
    target = real.get();
  std::error_code ec;
  switch (ReplaceByRename(target, st, bytes, ec)) {
    case Replaced::Done:
      return {};
    case Replaced::Failed:
      return ec;
    case Replaced::NotThisWay:
      break;
  }
  return RewriteInPlace(target, bytes);
}

std::error_code DeleteFileByName(const std::string& path) {
  if (unlink(path.c_str()) != 0) return LastError();
  return {};
}

}  // namespace scribola
