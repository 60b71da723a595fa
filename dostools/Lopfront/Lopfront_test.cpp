// Runs the real Lopfront binary on real files.

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testing/Programs.h"
#include "testing/ScratchFiles.h"

namespace {

using namespace kit::testing;

const std::string kUsageText =
    "Please run again typing file name and number of bytes to chop.\r\n"
    "Example:\r\n\r\n"
    "\tLopfront FILE.EXT 1254\r\n";
const std::string kNotAvailable = "File not available.\r\n";
const std::string kInvalidSize = "Invalid size.\r\n";
const std::string kDiskText =
    "\r\nDisk must be unprotected and have AT LEAST enough free\r\n"
    "space to hold the resulting (chopped) file.\r\n";
const std::string kIsTempFile = "Cannot chop the temporary file LOPFRONT.TMP.\r\n";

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
      EXPECT_EQ(r.out, kInvalidSize);
      EXPECT_NE(r.status, 0);
      EXPECT_EQ(ReadBytes(target), data);
    } else {
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(ReadBytes(target), data.substr(static_cast<std::size_t>(expected_n)));
    }
    EXPECT_TRUE(our_leftovers(cwd).empty());
    EXPECT_TRUE(our_leftovers(files).empty());
  }

  // A failed run: the given output, a non-zero status, the target as it was.
  void expect_failure(const Outcome& r, const std::string& out, const std::string& before) {
    EXPECT_EQ(r.out, out);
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
  expect_chop(data, "0", 0, "N = 0 rewrites the same bytes");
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
    EXPECT_EQ(r.out, kNotAvailable);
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
    EXPECT_EQ(r.out, kIsTempFile);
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

}  // namespace
