// Runs the real Lopfront binary on real files.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "testing/Programs.h"
#include "testing/ScratchFiles.h"

namespace {

using namespace kit::testing;

// Every message is an error: on standard error, each line ending in LF, standard output empty.
const std::string kUsageText =
    "Please run again typing file name and number of bytes to chop.\n"
    "Example:\n\n"
    "\tLopfront FILE.EXT 1254\n";
const std::string kNotAvailable = "File not available.\n";
const std::string kInvalidSize = "Invalid size.\n";
const std::string kDiskText =
    "\nDisk must be unprotected and have AT LEAST enough free\n"
    "space to hold the resulting (chopped) file.\n";
const std::string kIsTempFile = "Cannot chop the temporary file LOPFRONT.TMP.\n";

// Runs Lopfront in `cwd`; a file-size limit, when given, makes writes past it come up short
// (SIGXFSZ is ignored, as the limit is meant to be seen as a full disk).
Outcome run_lopfront(const fs::path& cwd, const std::vector<std::string>& args,
                     rlim_t file_size_limit = RLIM_INFINITY) {
  RunOptions options{.cwd = cwd};
  if (file_size_limit != RLIM_INFINITY) {
    options.in_child = [file_size_limit] {
      ::signal(SIGXFSZ, SIG_IGN);
      const struct rlimit limit { file_size_limit, file_size_limit };
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    };
  }
  return RunProgram(BuiltProgram("Lopfront"), args, options);
}

std::vector<std::string> our_leftovers(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name == "LOPFRONT.TMP" || name.rfind(".LOPFRONT.", 0) == 0) found.push_back(name);
  }
  return found;
}

// The file's identity and what a replacement would lose: inode, link count, extended attributes.
struct FileFacts {
  ino_t inode = 0;
  nlink_t links = 0;
  std::map<std::string, std::string> attributes;
  bool operator==(const FileFacts&) const = default;
};

// Each extended attribute by name, its value as its size and a digest (failures stay readable).
std::map<std::string, std::string> attributes_of(const fs::path& p) {
  std::map<std::string, std::string> found;
  std::string names(65536, '\0');
  const ssize_t n = ::llistxattr(p.c_str(), names.data(), names.size());
  for (ssize_t at = 0; at < n;) {
    const std::string name(names.data() + at);
    at += static_cast<ssize_t>(name.size()) + 1;
    std::string value(65536, '\0');
    const ssize_t size = ::lgetxattr(p.c_str(), name.c_str(), value.data(), value.size());
    if (size < 0) continue;
    value.resize(static_cast<std::size_t>(size));
    found[name] =
        std::to_string(size) + " bytes, digest " + std::to_string(std::hash<std::string>{}(value));
  }
  return found;
}

FileFacts facts_of(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return {};
  return {st.st_ino, st.st_nlink, attributes_of(p)};
}

// Sets the extended attribute, or says why this file system cannot hold it.
bool set_attribute(const fs::path& p, const std::string& name, const std::string& value,
                   std::string* why) {
  if (::setxattr(p.c_str(), name.c_str(), value.data(), value.size(), 0) == 0) return true;
  *why = "cannot set " + name + " on " + p.string() + ": " + std::strerror(errno);
  return false;
}

// An access list granting one more user read access: the form the kernel keeps in
// system.posix_acl_access (version 2, then tag, permissions and id of each entry).
std::string access_list_for_user(std::uint32_t uid) {
  std::string acl;
  auto put = [&acl](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) acl += static_cast<char>(value >> (8 * i));
  };
  put(2, 4);
  const std::uint32_t entries[][3] = {
      {0x01, 6, 0xFFFFFFFF},  // owner rw
      {0x02, 4, uid},         // the extra user r
      {0x04, 4, 0xFFFFFFFF},  // group r
      {0x10, 4, 0xFFFFFFFF},  // mask r
      {0x20, 0, 0xFFFFFFFF},  // others nothing
  };
  for (const auto& e : entries) {
    put(e[0], 2);
    put(e[1], 2);
    put(e[2], 4);
  }
  return acl;
}

// Gives `target` user attributes and an access list; false with the reason when its file system
// cannot hold them.
bool decorate(const fs::path& target, std::string* why) {
  return set_attribute(target, "user.origin", "scanner 7", why) &&
         set_attribute(target, "user.binary", std::string("\0\x01\xff\0", 4), why) &&
         set_attribute(target, "user.large", PatternBytes(3000), why) &&
         set_attribute(target, "system.posix_acl_access", access_list_for_user(4321), why);
}

// The process's state letter from /proc ('T' when stopped).
char process_state(pid_t pid) {
  const std::string stat = ReadBytes("/proc/" + std::to_string(pid) + "/stat");
  const auto paren = stat.rfind(')');
  return paren == std::string::npos || paren + 2 >= stat.size() ? '?' : stat[paren + 2];
}

// Stops the program as soon as `now` holds and it is still running; true when it is then
// stopped with `now` still holding, false when it ran past that point first.
bool stop_when(StartedProgram& program, const std::function<bool()>& now) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!now()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    const char state = process_state(program.pid());
    if (state == 'Z' || state == '?') return false;
  }
  program.Signal(SIGSTOP);
  while (process_state(program.pid()) != 'T') {
    if (std::chrono::steady_clock::now() > deadline) return false;
  }
  return now();
}

// Names in `dir` other than `keep`.
std::vector<std::string> others_in(const fs::path& dir, const std::string& keep) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename() != keep) found.push_back(e.path().filename().string());
  }
  return found;
}

class LopfrontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(BuiltProgram("Lopfront")))
        << "KIT_BIN_DIR must point at the build's bin";
    fs::create_directory(cwd);
    fs::create_directory(files);
  }

  // Chops `count` off a fresh file holding `data` and checks the whole result: the status,
  // the output, the target's bytes and that no temporary file is left anywhere.
  void expect_chop(const std::string& data, const std::string& count, long expected_n,
                   const std::string& context = "") {
    SCOPED_TRACE(context + " count=" + count);
    WriteBytes(target, data);
    const auto r = run_lopfront(cwd, {target.string(), count});
    if (expected_n < 0) {
      EXPECT_EQ(r.err, kInvalidSize);
      EXPECT_EQ(r.out, "");
      EXPECT_NE(r.status, 0);
      EXPECT_EQ(ReadBytes(target), data);
    } else {
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(ReadBytes(target), data.substr(static_cast<std::size_t>(expected_n)));
    }
    EXPECT_TRUE(our_leftovers(cwd).empty());
    EXPECT_TRUE(our_leftovers(files).empty());
  }

  // A failed run: the given message, a non-zero status, the target as it was.
  void expect_failure(const Outcome& r, const std::string& err, const std::string& before) {
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(ReadBytes(target), before);
  }

  ScratchDir root;
  fs::path cwd = root / "cwd";
  fs::path files = root / "files";
  fs::path target = files / "data.bin";
};

TEST_F(LopfrontTest, CountArgument) {
  const std::string data = PatternBytes(40);
  const struct {
    const char* count;
    long n;  // -1: rejected as out of range
  } cases[] = {
      {"12abc", 12},
      {"+12", 12},
      {"012", 12},
      {"abc", 0},
      {"0x10", 0},
      {" \t 7", 7},
      {"", 0},
      {"-1", -1},
      {"-0", 0},
      {"99999999999", -1},
      {"-99999999999", -1},
      {"4294967306", -1},  // clamped, not wrapped to 10
  };
  for (const auto& c : cases) expect_chop(data, c.count, c.n);
}

TEST_F(LopfrontTest, RangeOfTheCount) {
  const std::string data = PatternBytes(100);
  expect_chop(data, "0", 0, "N = 0 leaves the bytes as they are");
  expect_chop(data, "100", 100, "N = L empties the file");
  expect_chop(data, "101", -1, "N = L + 1");
  expect_chop(data, "-5", -1, "negative");
  expect_chop("", "0", 0, "empty file");
  expect_chop("", "1", -1, "empty file");
}

TEST_F(LopfrontTest, CopyAroundTheBlockSize) {
  // What remains after N: one block exactly, two exactly, and either side of one.
  for (std::size_t rest : {32000u, 64000u, 31999u, 32001u, 100000u}) {
    expect_chop(PatternBytes(rest + 3, static_cast<unsigned>(rest)), "3", 3,
                "rest=" + std::to_string(rest));
  }
}

TEST_F(LopfrontTest, RelativeTargetInTheCurrentDirectory) {
  const std::string data = PatternBytes(50);
  WriteBytes(cwd / "here.bin", data);
  const auto r = run_lopfront(cwd, {"here.bin", "20", "extra", "arguments"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReadBytes(cwd / "here.bin"), data.substr(20));
  EXPECT_TRUE(our_leftovers(cwd).empty());
}

TEST_F(LopfrontTest, ExistingTemporaryFileIsOverwritten) {
  WriteBytes(cwd / "LOPFRONT.TMP", PatternBytes(100000, 9));
  expect_chop(PatternBytes(1000), "10", 10);
}

TEST_F(LopfrontTest, UsageWithTooFewArguments) {
  const std::string data = PatternBytes(30);
  WriteBytes(target, data);
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {target.string()}, {(files / "missing").string()}}) {
    const auto r = run_lopfront(cwd, args);
    expect_failure(r, kUsageText, data);
    EXPECT_TRUE(our_leftovers(cwd).empty());
  }
}

TEST_F(LopfrontTest, HelpAndVersionComeFirstAndTouchNothing) {
  const std::string data = PatternBytes(30);
  const std::string help =
      "usage: Lopfront FILE COUNT\n"
      "       Lopfront --help | --version\n"
      "\n"
      "Removes the first COUNT bytes of FILE, through LOPFRONT.TMP in the current directory.\n";
  const std::string version = "Lopfront " KIT_VERSION "\n";
  const struct {
    std::vector<std::string> args;
    const std::string& out;
  } cases[] = {
      {{"--help"}, help},
      {{"-h"}, help},
      {{"--version"}, version},
      {{target.string(), "10", "--help"}, help},
      {{"--version", target.string(), "10"}, version},
      {{target.string(), "-h"}, help},
      {{(files / "missing").string(), "--version"}, version},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + " ... " + c.args.back());
    WriteBytes(target, data);
    const auto r = run_lopfront(cwd, c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadBytes(target), data);
    EXPECT_TRUE(our_leftovers(cwd).empty());
  }

  // After "--" they are names: a file called -h is chopped like any other.
  WriteBytes(cwd / "-h", data);
  const auto r = run_lopfront(cwd, {"--", "-h", "3"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(ReadBytes(cwd / "-h"), data.substr(3));
}

TEST_F(LopfrontTest, FileThatCannotBeOpened) {
  const std::string data = PatternBytes(30);
  WriteBytes(target, data);
  fs::create_directory(files / "folder");
  WriteBytes(files / "readonly", data);
  ::chmod((files / "readonly").c_str(), 0444);  // the read-only attribute, root or not
  ASSERT_EQ(::mkfifo((files / "fifo").c_str(), 0600), 0);
  for (const char* name : {"missing", "folder", "readonly", "fifo"}) {
    SCOPED_TRACE(name);
    const auto r = run_lopfront(cwd, {(files / name).string(), "1"});
    EXPECT_EQ(r.err, kNotAvailable);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(our_leftovers(cwd).empty());
  }
  EXPECT_EQ(ReadBytes(files / "readonly"), data);
  EXPECT_EQ(ReadBytes(target), data);
}

TEST_F(LopfrontTest, ShortWriteLeavesTheTargetAlone) {
  const std::string data = PatternBytes(100010);
  for (rlim_t limit : {1000u, 32000u, 64000u, 64001u}) {
    SCOPED_TRACE("file-size limit " + std::to_string(limit));
    WriteBytes(target, data);
    const auto r = run_lopfront(cwd, {target.string(), "10"}, limit);
    expect_failure(r, kDiskText, data);
    EXPECT_TRUE(our_leftovers(cwd).empty());
  }
  // With room enough the same run succeeds.
  WriteBytes(target, data);
  const auto r = run_lopfront(cwd, {target.string(), "10"}, 200000);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReadBytes(target), data.substr(10));
}

TEST_F(LopfrontTest, TemporaryFileThatCannotBeCreated) {
  const std::string data = PatternBytes(500);
  WriteBytes(target, data);

  fs::create_directory(cwd / "LOPFRONT.TMP");
  expect_failure(run_lopfront(cwd, {target.string(), "5"}), kDiskText, data);
  EXPECT_TRUE(fs::is_directory(cwd / "LOPFRONT.TMP"));
  EXPECT_TRUE(fs::is_empty(cwd / "LOPFRONT.TMP"));
  fs::remove(cwd / "LOPFRONT.TMP");

  // A read-only LOPFRONT.TMP protects itself, for root too.
  WriteBytes(cwd / "LOPFRONT.TMP", "keep");
  ::chmod((cwd / "LOPFRONT.TMP").c_str(), 0444);
  expect_failure(run_lopfront(cwd, {target.string(), "5"}), kDiskText, data);
  EXPECT_EQ(ReadBytes(cwd / "LOPFRONT.TMP"), "keep");
}

TEST_F(LopfrontTest, ReadOnlyCurrentDirectory) {
  std::string why;
  if (!MountTmpfs(cwd, "size=1m", MS_RDONLY, &why)) GTEST_SKIP() << why;
  const Unmount unmount(cwd);
  const std::string data = PatternBytes(500);
  WriteBytes(target, data);
  expect_failure(run_lopfront(cwd, {target.string(), "5"}), kDiskText, data);
  EXPECT_TRUE(our_leftovers(cwd).empty());
}

TEST_F(LopfrontTest, PermissionsAreKept) {
  for (mode_t mode : {0600, 0640, 0644, 0700, 0755, 0777, 04755, 0660}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    WriteBytes(target, PatternBytes(70000));
    ASSERT_EQ(::chmod(target.c_str(), mode), 0);
    const auto r = run_lopfront(cwd, {target.string(), "100"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ReadBytes(target), PatternBytes(70000).substr(100));
    EXPECT_EQ(ModeOf(target), mode);
  }
}

TEST_F(LopfrontTest, OwnerIsKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file away needs root";
  WriteBytes(target, "0123456789");
  ASSERT_EQ(::chown(target.c_str(), 4321, 8765), 0);
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  EXPECT_EQ(run_lopfront(cwd, {target.string(), "4"}).status, 0);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 8765u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadBytes(target), "456789");
}

TEST_F(LopfrontTest, LinkedTemporaryNameIsNotFollowed) {
  WriteBytes(files / "victim", "must not change");
  ASSERT_EQ(::symlink((files / "victim").c_str(), (cwd / "LOPFRONT.TMP").c_str()), 0);
  expect_chop(PatternBytes(300), "7", 7, "link to a file");
  EXPECT_EQ(ReadBytes(files / "victim"), "must not change");

  ASSERT_EQ(::symlink((files / "planted").c_str(), (cwd / "LOPFRONT.TMP").c_str()), 0);
  expect_chop(PatternBytes(300), "7", 7, "dangling link");
  EXPECT_FALSE(ExistsNoFollow(files / "planted"));
}

TEST_F(LopfrontTest, TargetThatIsTheTemporaryFile) {
  const std::string data = PatternBytes(200);
  const fs::path temp = cwd / "LOPFRONT.TMP";
  WriteBytes(temp, data);
  ASSERT_EQ(::link(temp.c_str(), (files / "hardlink").c_str()), 0);
  ASSERT_EQ(::symlink(temp.c_str(), (files / "symlink").c_str()), 0);
  for (const std::string& name :
       {std::string("LOPFRONT.TMP"), std::string("./LOPFRONT.TMP"), temp.string(),
        (files / "hardlink").string(), (files / "symlink").string()}) {
    SCOPED_TRACE(name);
    const auto r = run_lopfront(cwd, {name, "10"});
    EXPECT_EQ(r.err, kIsTempFile);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(ReadBytes(temp), data);
  }
}

TEST_F(LopfrontTest, TargetReachedThroughALink) {
  const std::string data = PatternBytes(100);
  WriteBytes(target, data);
  ASSERT_EQ(::symlink(target.c_str(), (cwd / "link").c_str()), 0);
  const auto r = run_lopfront(cwd, {"link", "30"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReadBytes(target), data.substr(30));
  EXPECT_TRUE(fs::is_symlink(cwd / "link"));
}

TEST_F(LopfrontTest, CountBeyondThirtyTwoBitsOnAFileOver2GiB) {
  // A sparse file of 3 GiB with marked ends: a count that does not fit in 32 bits must not be
  // read as another count that does.
  const std::int64_t size = 3221225475;
  const std::string head = PatternBytes(100, 1), tail = PatternBytes(100, 2);
  const int fd = ::open(target.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), 100);
  ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), size - 100), 100);
  ::close(fd);
  auto ends = [&] {
    std::string got(200, '\0');
    const int in = ::open(target.c_str(), O_RDONLY);
    const bool read_both = ::pread(in, got.data(), 100, 0) == 100 &&
                           ::pread(in, got.data() + 100, 100, size - 100) == 100;
    ::close(in);
    return read_both ? got : "<unreadable>";
  };
  for (const char* count : {"3000000000", "2147483648", "3221225475", "-2147483649"}) {
    SCOPED_TRACE(count);
    const auto r = run_lopfront(cwd, {target.string(), count});
    EXPECT_EQ(r.err, kInvalidSize);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(target)), size);
    EXPECT_EQ(ends(), head + tail);
    EXPECT_TRUE(our_leftovers(cwd).empty());
  }
}

TEST_F(LopfrontTest, NothingToRemoveTouchesNothing) {
  const std::string data = PatternBytes(5000);
  WriteBytes(target, data);
  ASSERT_EQ(::link(target.c_str(), (files / "other-name").c_str()), 0);
  std::string why;
  const bool decorated = decorate(target, &why);
  WriteBytes(cwd / "LOPFRONT.TMP", "not ours to touch");
  const FileFacts before = facts_of(target);
  for (const char* count : {"0", "abc", "0x4", "", "-0", "+0", " 0"}) {
    SCOPED_TRACE(std::string("count '") + count + "'");
    const auto r = run_lopfront(cwd, {target.string(), count});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ReadBytes(target), data);
    EXPECT_EQ(facts_of(target), before);
    EXPECT_EQ(facts_of(target).links, 2u) << "still shared with its other name";
    EXPECT_EQ(ReadBytes(cwd / "LOPFRONT.TMP"), "not ours to touch");
  }
  if (!decorated) GTEST_SKIP() << "checked without extended attributes: " << why;
}

TEST_F(LopfrontTest, ExtendedAttributesGoWithTheFile) {
  std::string why;
  WriteBytes(target, PatternBytes(70000));
  if (!decorate(target, &why)) GTEST_SKIP() << why;
  const auto before = attributes_of(target);
  ASSERT_EQ(before.size(), 4u);
  const auto r = run_lopfront(cwd, {target.string(), "12"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReadBytes(target), PatternBytes(70000).substr(12));
  EXPECT_EQ(attributes_of(target), before);
}

// The temporary file lies in the current directory; the target elsewhere may be on another
// file system, where a rename cannot reach.
class LopfrontAcrossFileSystemsTest : public LopfrontTest {};

TEST_F(LopfrontAcrossFileSystemsTest, CurrentDirectoryOnAnotherFileSystem) {
  std::string why;
  auto other = DirOnOtherFileSystem(root.path(), &why);
  if (!other) GTEST_SKIP() << why;
  cwd = other->path();
  for (std::size_t size : {0u, 10u, 64000u, 200003u}) {
    SCOPED_TRACE(size);
    expect_chop(PatternBytes(size + 10), "10", 10);
  }
  ::chmod(target.c_str(), 0751);
  expect_chop(PatternBytes(40000), "1", 1);
  EXPECT_EQ(ModeOf(target), 0751u);
}

TEST_F(LopfrontAcrossFileSystemsTest, TargetOnAnotherFileSystem) {
  std::string why;
  auto other = DirOnOtherFileSystem(root.path(), &why);
  if (!other) GTEST_SKIP() << why;
  files = other->path();
  target = files / "data.bin";
  expect_chop(PatternBytes(70000), "69999", 69999);
  ::chmod(target.c_str(), 0600);
  expect_chop(PatternBytes(70000), "3", 3);
  EXPECT_EQ(ModeOf(target), 0600u);
}

TEST_F(LopfrontAcrossFileSystemsTest, TargetNamedLikeTheTemporaryFileElsewhere) {
  // Its copy would be made under its own name, beside it.
  std::string why;
  auto other = DirOnOtherFileSystem(root.path(), &why);
  if (!other) GTEST_SKIP() << why;
  target = other->path() / "LOPFRONT.TMP";
  const std::string data = PatternBytes(300);
  WriteBytes(target, data);
  expect_failure(run_lopfront(cwd, {target.string(), "7"}), kIsTempFile, data);
  EXPECT_TRUE(our_leftovers(cwd).empty());

  // On the same file system as the current directory it is an ordinary file.
  target = files / "LOPFRONT.TMP";
  WriteBytes(target, data);
  const auto r = run_lopfront(cwd, {target.string(), "7"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReadBytes(target), data.substr(7));
}

TEST_F(LopfrontAcrossFileSystemsTest, NoRoomBesideTheTarget) {
  // The chopped copy needs room beside the target before the target goes; a file system
  // with room for the target only must leave it whole.
  std::string why;
  if (!MountTmpfs(files, "size=256k", 0, &why)) GTEST_SKIP() << why;
  const Unmount unmount(files);
  const std::string data = PatternBytes(200000);
  WriteBytes(target, data);
  expect_failure(run_lopfront(cwd, {target.string(), "1000"}), kDiskText, data);
  EXPECT_TRUE(our_leftovers(cwd).empty());
  EXPECT_TRUE(our_leftovers(files).empty());
}

TEST_F(LopfrontAcrossFileSystemsTest, ExtendedAttributesGoWithTheFile) {
  std::string why;
  for (const bool target_elsewhere : {false, true}) {
    SCOPED_TRACE(target_elsewhere ? "target on the other file system" : "cwd on the other one");
    auto other = DirOnOtherFileSystem(root.path(), &why);
    if (!other) GTEST_SKIP() << why;
    (target_elsewhere ? files : cwd) = other->path();
    target = files / "data.bin";
    WriteBytes(target, PatternBytes(70000));
    if (!decorate(target, &why)) GTEST_SKIP() << why;
    const auto before = attributes_of(target);
    const auto r = run_lopfront(cwd, {target.string(), "12"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ReadBytes(target), PatternBytes(70000).substr(12));
    EXPECT_EQ(attributes_of(target), before);
    EXPECT_TRUE(our_leftovers(cwd).empty());
    EXPECT_TRUE(our_leftovers(files).empty());
    cwd = root / "cwd";
    files = root / "files";
  }
}

// Interrupted while the copy for a target on another file system is written: once into the
// current directory, once beside the target.
class LopfrontInterruptedTest : public LopfrontTest {
 protected:
  void SetUp() override {
    LopfrontTest::SetUp();
    std::string why;
    if (!MountTmpfs(files, "size=600m", 0, &why)) GTEST_SKIP() << why;
    unmount_.emplace(files);
    WriteBytes(target, data);
  }

  // Starts a chop and stops it while it writes into the current directory or beside the target;
  // nullptr when it could not be caught there.
  std::unique_ptr<StartedProgram> start_and_stop(bool beside_target) {
    auto in_phase = [&] {
      const bool beside = !others_in(files, "data.bin").empty();
      return fs::exists(cwd / "LOPFRONT.TMP") && beside == beside_target;
    };
    for (int attempt = 0; attempt < 5; ++attempt) {
      clear_leftovers();
      auto program = std::make_unique<StartedProgram>(
          BuiltProgram("Lopfront"), std::vector<std::string>{target.string(), "1000"},
          RunOptions{.cwd = cwd});
      if (stop_when(*program, in_phase)) return program;
      program->Wait();
      WriteBytes(target, data);
    }
    return nullptr;
  }

  // So that one failed case does not spoil the next.
  void clear_leftovers() {
    fs::remove(cwd / "LOPFRONT.TMP");
    for (const auto& name : others_in(files, "data.bin")) fs::remove(files / name);
  }

  const std::string data = PatternBytes(100 << 20, 5);
  std::optional<Unmount> unmount_;
};

TEST_F(LopfrontInterruptedTest, InterruptingSignalsRemoveWhatTheRunMade) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    for (const bool beside_target : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(sig)) + (beside_target ? ", beside the target" : ""));
      auto program = start_and_stop(beside_target);
      ASSERT_TRUE(program) << "never caught in that phase";
      program->Signal(sig);
      program->Signal(SIGCONT);
      const auto r = program->Wait();
      EXPECT_EQ(r.signal, sig);
      EXPECT_EQ(ReadBytes(target), data);
      EXPECT_TRUE(our_leftovers(cwd).empty());
      EXPECT_EQ(others_in(files, "data.bin"), std::vector<std::string>{});
      clear_leftovers();
    }
  }
}

TEST_F(LopfrontInterruptedTest, LeftoverOfAKilledRunDoesNotStopTheNext) {
  auto program = start_and_stop(true);
  ASSERT_TRUE(program) << "never caught beside the target";
  program->Signal(SIGKILL);
  EXPECT_EQ(program->Wait().signal, SIGKILL);
  EXPECT_EQ(ReadBytes(target), data);

  // The next run clears what the killed one left and leaves nothing of its own.
  const auto r = run_lopfront(cwd, {target.string(), "1000"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReadBytes(target), data.substr(1000));
  EXPECT_TRUE(our_leftovers(cwd).empty());
  EXPECT_EQ(others_in(files, "data.bin"), std::vector<std::string>{});
}

}  // namespace
