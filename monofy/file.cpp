/*
 * Owns a POSIX descriptor and turns failed seeks, reads and writes into a Failure with the file's
 * name and the system's error text. A move leaves -1 behind, so only one File closes a given
 * descriptor. Reads and writes loop because one system call may transfer less than asked.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "monofy/monofy.h"

namespace monofy {

namespace {

// The error number comes in as an argument, so building the message cannot change it first.
[[noreturn]] void fail(const char* what, const std::string& name, int error) {
  throw Failure("\n" + std::string(what) + " " + name + ": " + std::strerror(error));
}

}  // namespace

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), name_(std::move(other.name_)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    name_ = std::move(other.name_);
  }
  return *this;
}

File::~File() {
  // Unchecked: reached only for the input, or for an output that is being discarded.
  if (fd_ >= 0) ::close(fd_);
}

void File::seek(std::uint64_t offset) {
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
    fail("Errore di posizionamento su", name_, errno);
}

std::uint64_t File::seek_end() {
  off_t end = ::lseek(fd_, 0, SEEK_END);
  if (end < 0) fail("Errore di posizionamento su", name_, errno);
  return static_cast<std::uint64_t>(end);
}

std::size_t File::read_full(unsigned char* data, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(fd_, data + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("Errore di lettura da", name_, errno);
    }
    // End of file: the count stays below size, which is how copy_from knows to stop.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

void File::write_all(const unsigned char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("Errore di scrittura su", name_, errno);
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void File::close() {
  // Cleared before the call, so that when fail throws, the destructor does not close the same
  // number again.
  int fd = std::exchange(fd_, -1);
  // Delayed write errors (quota, network file systems) only show up here.
  if (::close(fd) != 0 && errno != EINTR) fail("Errore di chiusura di", name_, errno);
}

}  // namespace monofy
