/*
 * Drives the dos:: file calls against real files in a scratch directory, then checks both what
 * each call reports and what is left on disk. A handle comes from open_file or create_file, goes
 * through read, write, seek or commit, and ends in close_file. Files are prepared and read back by
 * helpers that bypass the code under test, so a fault in read_file cannot hide one in write_file.
 * The fixture is built anew for each test, so no test sees another's files.
 */
#include "dostools/dos/FileServices.h"

#include <gtest/gtest.h>

#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testing/ScratchFiles.h"

namespace {

using dos::FileError;
using namespace kit::testing;

class FileServicesTest : public ::testing::Test {
 protected:
  ScratchDir dir;
  // Returns a temporary string, so a c_str() taken from it lasts until the end of the full
  // expression: long enough for a call argument, too short to keep.
  std::string path(const std::string& name) const { return (dir / name).string(); }
};

TEST_F(FileServicesTest, OpenHonoursTheAccessCode) {
  WriteBytes(dir / "f", "abcdef");
  char buf[8] = {};

  auto rd = dos::open_file(path("f").c_str(), dos::kAccessRead);
  ASSERT_TRUE(rd.ok());
  EXPECT_EQ(dos::read_file(rd.value, buf, 3).value, 3);
  // The refused write must also leave the file alone, or the "XYcdef" check further down would
  // fail.
  EXPECT_FALSE(dos::write_file(rd.value, "x", 1).ok());
  dos::close_file(rd.value);

  auto wr = dos::open_file(path("f").c_str(), dos::kAccessWrite);
  ASSERT_TRUE(wr.ok());
  EXPECT_FALSE(dos::read_file(wr.value, buf, 3).ok());
  // The refused read must not move the position: the two bytes have to land at offset 0, over
  // "ab".
  EXPECT_EQ(dos::write_file(wr.value, "XY", 2).value, 2);
  dos::close_file(wr.value);
  EXPECT_EQ(ReadBytes(dir / "f"), "XYcdef");  // opening for writing does not truncate

  // The file exists, so the error can come from the access code alone.
  EXPECT_EQ(dos::open_file(path("f").c_str(), 3).error, FileError::InvalidAccessCode);
}

TEST_F(FileServicesTest, OpenFailuresCarryDosCodes) {
  // POSIX open gives ENOENT both for a missing file and for a missing directory on the way to it,
  // yet DOS callers expect two different codes.
  EXPECT_EQ(dos::open_file(path("none").c_str(), dos::kAccessRead).error, FileError::FileNotFound);
  EXPECT_EQ(dos::open_file(path("nodir/f").c_str(), dos::kAccessRead).error,
            FileError::PathNotFound);
  EXPECT_EQ(dos::open_file(dir.path().c_str(), dos::kAccessReadWrite).error,
            FileError::AccessDenied);
  // No write bit stands for the read-only attribute, for root as well.
  WriteBytes(dir / "ro", "x");
  ::chmod(path("ro").c_str(), 0444);
  EXPECT_EQ(dos::open_file(path("ro").c_str(), dos::kAccessReadWrite).error,
            FileError::AccessDenied);
  auto rd = dos::open_file(path("ro").c_str(), dos::kAccessRead);
  EXPECT_TRUE(rd.ok());
  dos::close_file(rd.value);
}

TEST_F(FileServicesTest, SeekMethods) {
  WriteBytes(dir / "f", "0123456789");
  auto h = dos::open_file(path("f").c_str(), dos::kAccessRead).value;
  // The rows depend on their order, because they share one handle and kSeekFromCurrent starts
  // where the row before ended: 4, then 4+3=7, 7+0=7, the end at 10, 10-2=8, 8-8=0. The last row
  // shows that a position beyond the ten bytes is accepted.
  struct Case {
    std::int64_t offset;
    std::uint8_t method;
    std::int64_t expected;
  } cases[] = {
      {4, dos::kSeekFromStart, 4},   {3, dos::kSeekFromCurrent, 7}, {0, dos::kSeekFromCurrent, 7},
      {0, dos::kSeekFromEnd, 10},    {-2, dos::kSeekFromEnd, 8},    {-8, dos::kSeekFromCurrent, 0},
      {25, dos::kSeekFromStart, 25},
  };
  for (const auto& c : cases) {
    auto r = dos::seek_file(h, c.offset, c.method);
    ASSERT_TRUE(r.ok()) << c.offset << "/" << int(c.method);
    EXPECT_EQ(r.value, c.expected) << c.offset << "/" << int(c.method);
  }
  // The handle stands at 25, past the end, so reading "234" proves that a seek really moves it and
  // does not just return a number.
  dos::seek_file(h, 2, dos::kSeekFromStart);
  char buf[4] = {};
  EXPECT_EQ(dos::read_file(h, buf, 3).value, 3);
  EXPECT_EQ(std::string(buf, 3), "234");
  EXPECT_EQ(dos::seek_file(h, 0, 3).error, FileError::InvalidFunction);
  // A target before the start of the file is refused.
  EXPECT_FALSE(dos::seek_file(h, -1, dos::kSeekFromStart).ok());
  dos::close_file(h);
}

TEST_F(FileServicesTest, ReadCountsAndEndOfFile) {
  // More than a 16-bit count can ask for at once, so the file has to be read in pieces.
  WriteBytes(dir / "f", PatternBytes(70000));
  auto h = dos::open_file(path("f").c_str(), dos::kAccessRead).value;
  std::string buf(32000, '\0');
  std::string all;
  // The four reads return 32000, 32000, 6000 and 0 bytes. The last must still be ok(), since the
  // end of the file is a count of 0 and not an error.
  for (std::uint16_t want : {32000, 32000, 32000, 32000}) {
    auto r = dos::read_file(h, buf.data(), want);
    ASSERT_TRUE(r.ok());
    // Takes just the bytes this read returned; after a short read the rest of buf still holds
    // older data.
    all.append(buf, 0, r.value);
  }
  EXPECT_EQ(all, PatternBytes(70000));
  EXPECT_EQ(dos::read_file(h, buf.data(), 100).value, 0);
  dos::close_file(h);
}

TEST_F(FileServicesTest, WriteOfZeroBytesCutsAtThePosition) {
  WriteBytes(dir / "f", "0123456789");
  auto h = dos::open_file(path("f").c_str(), dos::kAccessReadWrite).value;
  dos::seek_file(h, 4, dos::kSeekFromStart);
  // A DOS write of no bytes sets the file's length to the current position, here 4, while a POSIX
  // write of length 0 would change nothing. No data is needed, hence the null pointer.
  auto w = dos::write_file(h, nullptr, 0);
  EXPECT_TRUE(w.ok());
  EXPECT_EQ(w.value, 0);
  dos::close_file(h);
  EXPECT_EQ(ReadBytes(dir / "f"), "0123");
}

TEST_F(FileServicesTest, CreateGivesAnEmptyPrivateFile) {
  auto h = dos::create_file(path("new").c_str(), 0);
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(dos::write_file(h.value, "abc", 3).value, 3);
  // The write left the position at 3, so without going back the read would find the end of the
  // file.
  dos::seek_file(h.value, 0, dos::kSeekFromStart);
  char buf[3];
  EXPECT_EQ(dos::read_file(h.value, buf, 3).value, 3);  // opened for reading too
  dos::close_file(h.value);
  EXPECT_EQ(ModeOf(dir / "new"), 0600u);

  // An existing file is emptied, without writing through its other names.
  WriteBytes(dir / "old", "previous content");
  ::chmod(path("old").c_str(), 0644);
  // A hard link makes both names share one file. Emptying "old" in place would empty "other-name"
  // too, so the check below shows that create_file puts a new file under the name.
  ASSERT_EQ(::link(path("old").c_str(), path("other-name").c_str()), 0);
  h = dos::create_file(path("old").c_str(), 0);
  ASSERT_TRUE(h.ok());
  dos::close_file(h.value);
  EXPECT_EQ(ReadBytes(dir / "old"), "");
  // The mode belongs to the new file; the 0644 of the old one is not carried over.
  EXPECT_EQ(ModeOf(dir / "old"), 0600u);
  EXPECT_EQ(ReadBytes(dir / "other-name"), "previous content");

  h = dos::create_file(path("ro-new").c_str(), dos::kAttrReadOnly);
  ASSERT_TRUE(h.ok());
  dos::close_file(h.value);
  EXPECT_EQ(ModeOf(dir / "ro-new"), 0400u);
}

TEST_F(FileServicesTest, CreateNeverFollowsALink) {
  WriteBytes(dir / "victim", "keep me");
  // The target is relative and resolves in the link's own directory, so it means the "victim"
  // written above.
  ASSERT_EQ(::symlink("victim", path("link").c_str()), 0);
  ASSERT_EQ(::symlink("planted", path("dangling").c_str()), 0);
  for (const char* name : {"link", "dangling"}) {
    auto h = dos::create_file(path(name).c_str(), 0);
    ASSERT_TRUE(h.ok()) << name;
    dos::write_file(h.value, "new", 3);
    dos::close_file(h.value);
    // lstat looks at the name itself. stat would follow a surviving link and report a regular
    // file, hiding the failure.
    struct stat st {};
    ASSERT_EQ(::lstat(path(name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
    EXPECT_EQ(ReadBytes(dir / name), "new");
  }
  EXPECT_EQ(ReadBytes(dir / "victim"), "keep me");
  // Opening a dangling link with plain O_CREAT would make its target, so "planted" must still be
  // absent.
  EXPECT_FALSE(ExistsNoFollow(dir / "planted"));
}

TEST_F(FileServicesTest, CreateRefusesDirectoriesAndReadOnlyFiles) {
  fs::create_directory(dir / "d");
  EXPECT_EQ(dos::create_file(path("d").c_str(), 0).error, FileError::AccessDenied);
  EXPECT_TRUE(fs::is_directory(dir / "d"));

  WriteBytes(dir / "ro", "protected");
  ::chmod(path("ro").c_str(), 0444);
  // Replacing a name takes write permission on the directory and not on the file, so the refusal
  // depends on the file's own mode being looked at.
  EXPECT_EQ(dos::create_file(path("ro").c_str(), 0).error, FileError::AccessDenied);
  EXPECT_EQ(ReadBytes(dir / "ro"), "protected");

  EXPECT_EQ(dos::create_file(path("x").c_str(), dos::kAttrDirectory).error,
            FileError::AccessDenied);
  EXPECT_EQ(dos::create_file(path("nodir/x").c_str(), 0).error, FileError::PathNotFound);
}

TEST_F(FileServicesTest, CloseDeleteAndBadHandles) {
  WriteBytes(dir / "f", "x");
  auto h = dos::open_file(path("f").c_str(), dos::kAccessRead).value;
  EXPECT_TRUE(dos::close_file(h).ok());
  char c;
  // Nothing was opened since the close, so the handle's number cannot have been given out again.
  EXPECT_EQ(dos::read_file(h, &c, 1).error, FileError::InvalidHandle);
  EXPECT_EQ(dos::close_file(h).error, FileError::InvalidHandle);

  EXPECT_TRUE(dos::delete_file(path("f").c_str()).ok());
  EXPECT_FALSE(ExistsNoFollow(dir / "f"));
  EXPECT_EQ(dos::delete_file(path("f").c_str()).error, FileError::FileNotFound);
  fs::create_directory(dir / "d");
  EXPECT_EQ(dos::delete_file(path("d").c_str()).error, FileError::AccessDenied);
}

TEST_F(FileServicesTest, CommitSucceedsOnAFile) {
  auto h = dos::create_file(path("f").c_str(), 0).value;
  dos::write_file(h, "abc", 3);
  EXPECT_TRUE(dos::commit_file(h).ok());
  dos::close_file(h);
  // A closed handle is reported as such, not passed over in silence.
  EXPECT_EQ(dos::commit_file(h).error, FileError::InvalidHandle);
}

TEST_F(FileServicesTest, RenameNeverReplaces) {
  WriteBytes(dir / "a", "A");
  WriteBytes(dir / "b", "B");
  // POSIX rename would silently replace "b"; DOS refuses when the new name exists.
  EXPECT_EQ(dos::rename_file(path("a").c_str(), path("b").c_str()).error, FileError::AccessDenied);
  EXPECT_EQ(ReadBytes(dir / "b"), "B");
  EXPECT_TRUE(dos::rename_file(path("a").c_str(), path("c").c_str()).ok());
  EXPECT_EQ(ReadBytes(dir / "c"), "A");
  EXPECT_FALSE(ExistsNoFollow(dir / "a"));
  EXPECT_EQ(dos::rename_file(path("a").c_str(), path("d").c_str()).error, FileError::FileNotFound);
}

TEST_F(FileServicesTest, RenameAcrossFileSystemsIsNotSameDevice) {
  std::string why;
  auto other = DirOnOtherFileSystem(dir.path(), &why);
  // Needs a second writable file system, which not every host has, so the test is skipped with the
  // reason.
  if (!other) GTEST_SKIP() << why;
  WriteBytes(dir / "a", "A");
  EXPECT_EQ(dos::rename_file(path("a").c_str(), (*other / "a").c_str()).error,
            FileError::NotSameDevice);
  EXPECT_EQ(ReadBytes(dir / "a"), "A");
  // A refused move leaves no copy behind on the other side.
  EXPECT_FALSE(ExistsNoFollow(*other / "a"));
}

}  // namespace
