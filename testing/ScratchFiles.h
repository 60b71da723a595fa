#pragma once
// Scratch folders, file contents, and small tmpfs mounts made in a private mount namespace so
// they vanish with the test process.

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace kit::testing {

namespace fs = std::filesystem;

// A scratch folder, removed with everything in it at the end of its scope.
class ScratchDir {
 public:
  explicit ScratchDir(const fs::path& base = fs::temp_directory_path()) {
    std::string tmpl = (base / "kit-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::system_error(errno, std::generic_category());
    path_ = tmpl;
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ScratchDir(ScratchDir&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  ~ScratchDir() {
    if (path_.empty()) return;
    std::error_code ec;
    // Make every folder writable again so that read-only test folders can go too.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0700);
    }
    ::umount2(path_.c_str(), MNT_DETACH);
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(std::string_view name) const { return path_ / name; }

 private:
  fs::path path_;
};

inline void WriteBytes(const fs::path& p, std::string_view bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + p.string());
}

// The file's bytes, or "<missing>" when it cannot be read.
inline std::string ReadBytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Bytes that differ from place to place, so a shifted copy never looks right by accident.
inline std::string PatternBytes(std::size_t n, unsigned seed = 1) {
  std::string s(n, '\0');
  unsigned x = seed * 2654435761u + 12345u;
  for (auto& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  return s;
}

inline bool ExistsNoFollow(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

inline mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

inline dev_t DeviceOf(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return 0;
  return st.st_dev;
}

// Moves this process into a mount namespace of its own, once. Mounts made afterwards are seen by
// this process and its children only, and disappear when they end.
inline bool PrivateMounts(std::string* why) {
  static const int result = [] {
    if (::unshare(CLONE_NEWNS) != 0) return errno;
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return errno;
    return 0;
  }();
  if (result != 0 && why != nullptr)
    *why = std::string("no private mount namespace: ") + std::strerror(result);
  return result == 0;
}

// Mounts a tmpfs on `dir` with the given options ("size=64k", "ro", ...).
inline bool MountTmpfs(const fs::path& dir, const std::string& options, unsigned long flags,
                       std::string* why) {
  if (!PrivateMounts(why)) return false;
  if (::mount("tmpfs", dir.c_str(), "tmpfs", flags, options.c_str()) != 0) {
    if (why != nullptr) *why = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    return false;
  }
  return true;
}

// Takes a mount made on a folder inside a ScratchDir away again before the folder goes.
class Unmount {
 public:
  explicit Unmount(fs::path dir) : dir_(std::move(dir)) {}
  Unmount(const Unmount&) = delete;
  Unmount& operator=(const Unmount&) = delete;
  ~Unmount() { ::umount2(dir_.c_str(), MNT_DETACH); }

 private:
  fs::path dir_;
};

// A scratch folder on another file system than `than`: a fresh tmpfs if this machine lets us
// mount one, else a folder in /dev/shm when that is a separate file system.
inline std::optional<ScratchDir> DirOnOtherFileSystem(const fs::path& than, std::string* why) {
  ScratchDir dir(than);
  if (MountTmpfs(dir.path(), "size=16m,mode=0700", 0, why)) return dir;
  std::error_code ec;
  if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0 &&
      DeviceOf("/dev/shm") != DeviceOf(than)) {
    return ScratchDir("/dev/shm");
  }
  if (why != nullptr) *why += "; and /dev/shm is not a separate writable file system";
  return std::nullopt;
}

}  // namespace kit::testing
