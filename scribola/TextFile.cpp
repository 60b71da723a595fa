#include "scribola/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace scribola {
namespace {

std::error_code LastError() {
  return {errno, std::generic_category()};
}

}  // namespace

std::string FullFileName(std::string_view name, std::string_view extension) {
  std::string full(name);
  full += '.';
  full += extension;
  return full;
}

std::string TextFromFileBytes(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 32 + 2);
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t cr = bytes.find('\r', pos);
    if (cr == std::string_view::npos) {
      text.append(bytes.substr(pos));
      pos = bytes.size();
    } else {
      text.append(bytes.substr(pos, cr - pos));
      pos = cr + 1;
      if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
    }
    text += "\r\n";
  }
  return text;
}

std::string FileBytesFromText(std::string_view text) {
  std::string bytes(text);
  bytes += "\r\n";
  return bytes;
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
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return LastError();
  std::string data;
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      data.append(buf, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      std::error_code ec = LastError();
      close(fd);
      return ec;
    }
  }
  close(fd);
  bytes = std::move(data);
  return {};
}

std::error_code WriteWholeFile(const std::string& path, std::string_view bytes) {
  // Non-blocking open: a pipe of that name with no reader fails at once instead of hanging the
  // window; writes then block as usual.
  int fd =
      open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) return LastError();
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n >= 0) {
      done += static_cast<size_t>(n);
    } else if (errno != EINTR) {
      std::error_code ec = LastError();
      close(fd);
      return ec;
    }
  }
  // Some file systems report a failed write only here.
  if (close(fd) != 0 && errno != EINTR) return LastError();
  return {};
}

std::error_code DeleteFileByName(const std::string& path) {
  if (unlink(path.c_str()) != 0) return LastError();
  return {};
}

}  // namespace scribola
