#include "scribola/TextFile.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "testing/ScratchFiles.h"

namespace scribola {
namespace {

using kit::testing::PatternBytes;
using kit::testing::ReadBytes;
using kit::testing::ScratchDir;
using kit::testing::WriteBytes;

TEST(FullFileName, JoinsNameDotAndExtensionAsTyped) {
  EXPECT_EQ(FullFileName("D:\\dati\\lettera", "txt"), "D:\\dati\\lettera.txt");
  EXPECT_EQ(FullFileName("D:\\dati\\lettera", ""), "D:\\dati\\lettera.");
  EXPECT_EQ(FullFileName(" /tmp/a ", " c"), " /tmp/a . c");
  EXPECT_EQ(FullFileName("", ""), ".");
}

TEST(SplitFileName, TheWindowsNameAndExtensionAroundTheLastDot) {
  struct Case {
    std::string path, name, extension;
  };
  const Case cases[] = {
      {"/home/io/lettera.txt", "/home/io/lettera", "txt"},
      {"archivio.tar.gz", "archivio.tar", "gz"},
      {"lettera.", "lettera", ""},
      {"/home/io/.profile", "/home/io/", "profile"},
      {"cartella.d/LEGGIMI", "cartella.d/LEGGIMI", ""},  // no dot in the last component
      {"LEGGIMI", "LEGGIMI", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    NameParts parts = SplitFileName(c.path);
    EXPECT_EQ(parts.name, c.name) << c.path;
    EXPECT_EQ(parts.extension, c.extension) << c.path;
    // Joined again as the window joins them, whenever the name had a dot to split at.
    if (c.path.find('.', c.path.rfind('/') + 1) != std::string::npos) {
      EXPECT_EQ(FullFileName(parts.name, parts.extension), c.path);
    }
  }
}

TEST(NameBoxStart, TheProgramFolderOrTheCurrentOneWhenThatMayNotBeWritten) {
  ScratchDir writable;
  EXPECT_EQ(NameBoxStart(writable.path().string()), writable.path().string());
  ScratchDir readOnly;
  std::string why;
  if (!kit::testing::MountTmpfs(readOnly.path(), "size=16k", MS_RDONLY, &why)) GTEST_SKIP() << why;
  kit::testing::Unmount unmount(readOnly.path());
  EXPECT_EQ(NameBoxStart(readOnly.path().string()), std::filesystem::current_path().string());
  EXPECT_EQ(NameBoxStart((readOnly / "manca").string()), std::filesystem::current_path().string());
}

TEST(LineBreaks, KeptInTheFormTheTextHasThem) {
  struct First {
    std::string text, form;
  };
  const First firsts[] = {
      {"", "\r\n"},     {"abc", "\r\n"}, {"a\nb\r\n", "\n"}, {"a\r\nb\n", "\r\n"},
      {"a\rb\n", "\r"}, {"a\r", "\r"},   {"\r\n", "\r\n"},
  };
  for (const First& c : firsts) EXPECT_EQ(FirstLineBreak(c.text), c.form) << c.text;
  struct Final {
    std::string text, ended;
  };
  const Final finals[] = {
      {"", ""},
      {"uno\r\ndue", "uno\r\ndue\r\n"},
      {"uno\r\ndue\r\n", "uno\r\ndue\r\n"},
      {"a\nb", "a\nb\n"},
      {"a\nb\n", "a\nb\n"},
      {"a\rb", "a\rb\r"},
      {"a\nb\r\nc", "a\nb\r\nc\n"},  // the first break decides
      {"a\r\nb\n", "a\r\nb\n"},      // any break at the end is one
      {"x", "x\r\n"},
      {"\n\r", "\n\r"},
  };
  for (const Final& c : finals) EXPECT_EQ(WithFinalLineBreak(c.text), c.ended) << c.text;
  struct Typed {
    std::string text, form, saved;
  };
  const Typed typed[] = {
      {"a\r\nb\r\n", "\n", "a\nb\n"},
      {"a\r\nb", "\r", "a\rb"},
      {"a\r\nb\r\n", "\r\n", "a\r\nb\r\n"},
      {"\r\r\n\n", "\n", "\r\n\n"},
      {"", "\n", ""},
  };
  for (const Typed& c : typed) EXPECT_EQ(WithLineBreaks(c.text, c.form), c.saved) << c.text;
}

TEST(FindNormalFile, FindsRegularFilesOnly) {
  ScratchDir dir;
  WriteBytes(dir / "a.txt", "x");
  WriteBytes(dir / ".nascosto.txt", "x");
  ASSERT_EQ(mkdir((dir / "cartella.txt").c_str(), 0755), 0);
  ASSERT_EQ(symlink((dir / "a.txt").c_str(), (dir / "link.txt").c_str()), 0);
  ASSERT_EQ(mkfifo((dir / "coda.txt").c_str(), 0644), 0);
  struct Case {
    std::string path;
    bool found;
  };
  const Case cases[] = {
      {dir / "a.txt", true},
      {dir / "link.txt", true},
      {dir / "manca.txt", false},
      {dir / "cartella.txt", false},
      {dir / ".nascosto.txt", false},
      {dir / "coda.txt", false},
      {dir / "a.txt/b.txt", false},  // a file where a folder should be
      {"", false},
  };
  for (const Case& c : cases) {
    std::error_code error;
    EXPECT_EQ(FindNormalFile(c.path, error), c.found) << c.path;
    EXPECT_FALSE(error) << c.path << ": " << error.message();
  }
  // Failing to look is not the same as finding nothing.
  std::error_code error;
  EXPECT_FALSE(FindNormalFile(dir / std::string(5000, 'n'), error));
  EXPECT_EQ(error, std::errc::filename_too_long);
}

TEST(WholeFiles, WriteReadAndDeleteBytesExactly) {
  ScratchDir dir;
  std::string bytes = std::string("\0\xff\r\n\n\r", 6) + std::string(200000, 'z');
  ASSERT_FALSE(WriteWholeFile(dir / "f.dat", bytes));
  EXPECT_EQ(ReadBytes(dir / "f.dat"), bytes);
  std::string back;
  ASSERT_FALSE(ReadWholeFile(dir / "f.dat", back));
  EXPECT_EQ(back, bytes);
  // A shorter text leaves nothing of the longer one behind.
  ASSERT_FALSE(WriteWholeFile(dir / "f.dat", "corto"));
  EXPECT_EQ(ReadBytes(dir / "f.dat"), "corto");
  EXPECT_FALSE(DeleteFileByName(dir / "f.dat"));
  EXPECT_FALSE(std::filesystem::exists(dir / "f.dat"));
}

TEST(WholeFiles, RefusalsCarryTheSystemsReason) {
  ScratchDir dir;
  ASSERT_EQ(mkdir((dir / "cartella.txt").c_str(), 0755), 0);
  std::string bytes = "unchanged";
  EXPECT_EQ(ReadWholeFile(dir / "manca.txt", bytes), std::errc::no_such_file_or_directory);
  EXPECT_EQ(ReadWholeFile(dir / "cartella.txt", bytes), std::errc::is_a_directory);
  EXPECT_EQ(bytes, "unchanged");
  EXPECT_EQ(WriteWholeFile(dir / "no/such/folder.txt", "x"), std::errc::no_such_file_or_directory);
  EXPECT_EQ(WriteWholeFile(dir / "cartella.txt", "x"), std::errc::is_a_directory);
  // A pipe nobody reads must fail, not hang.
  ASSERT_EQ(mkfifo((dir / "coda.txt").c_str(), 0644), 0);
  EXPECT_EQ(WriteWholeFile(dir / "coda.txt", "x"), std::errc::no_such_device_or_address);
  // A device that takes no data: the failed write must be reported, not swallowed.
  EXPECT_EQ(WriteWholeFile("/dev/full", "x"), std::errc::no_space_on_device);
  EXPECT_EQ(DeleteFileByName(dir / "manca.txt"), std::errc::no_such_file_or_directory);
  EXPECT_EQ(DeleteFileByName(dir / "cartella.txt"), std::errc::is_a_directory);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "cartella.txt"));
}

// What the folder holds besides the files a test made: a save leaves no temporary behind.
std::vector<std::string> Names(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WholeFiles, AFullDiskNeverCostsThePreviousContent) {
  ScratchDir dir;
  std::string why;
  if (!kit::testing::MountTmpfs(dir.path(), "size=64k", 0, &why)) GTEST_SKIP() << why;
  kit::testing::Unmount unmount(dir.path());
  const std::string old = PatternBytes(30000, 1);
  WriteBytes(dir / "doc.txt", old);
  // No room for the new text at all: the old one stays whole.
  EXPECT_EQ(WriteWholeFile(dir / "doc.txt", PatternBytes(70000, 2)), std::errc::no_space_on_device);
  EXPECT_EQ(ReadBytes(dir / "doc.txt"), old);
  EXPECT_EQ(Names(dir), std::vector<std::string>{"doc.txt"});
  // No room for two copies, but for the new one: written over the old in place.
  const std::string fits = PatternBytes(50000, 3);
  EXPECT_FALSE(WriteWholeFile(dir / "doc.txt", fits));
  EXPECT_EQ(ReadBytes(dir / "doc.txt"), fits);
  // The same through another hard link, which always keeps the file where it is.
  ASSERT_EQ(link((dir / "doc.txt").c_str(), (dir / "link.txt").c_str()), 0);
  EXPECT_EQ(WriteWholeFile(dir / "link.txt", PatternBytes(70000, 4)),
            std::errc::no_space_on_device);
  EXPECT_EQ(ReadBytes(dir / "doc.txt"), fits);
  // A new file that does not fit is not left half written.
  EXPECT_EQ(WriteWholeFile(dir / "nuovo.txt", PatternBytes(20000, 5)),
            std::errc::no_space_on_device);
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"doc.txt", "link.txt"}));
}

TEST(WholeFiles, ASaveCutShortLeavesTheOldFileAndNothingElse) {
  ScratchDir dir;
  WriteBytes(dir / "doc.txt", "vecchio\n");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The process dies in the middle of writing, as a killed editor would.
    rlimit none{0, 0}, small{10000, 10000};
    setrlimit(RLIMIT_CORE, &none);
    setrlimit(RLIMIT_FSIZE, &small);
    WriteWholeFile((dir / "doc.txt").string(), PatternBytes(50000));
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
  EXPECT_EQ(ReadBytes(dir / "doc.txt"), "vecchio\n");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"doc.txt"});
}

TEST(WholeFiles, SavingKeepsModeOwnerAttributesLinksAndSymbolicLinks) {
  ScratchDir dir;
  struct stat st;
  // A file of its own: replaced, but with everything it had.
  WriteBytes(dir / "solo.txt", "vecchio");
  ASSERT_EQ(chmod((dir / "solo.txt").c_str(), 0640), 0);
  bool attributes = setxattr((dir / "solo.txt").c_str(), "user.nota", "x", 1, 0) == 0;
  bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown((dir / "solo.txt").c_str(), 1234, 4321), 0);
  }
  ASSERT_FALSE(WriteWholeFile(dir / "solo.txt", "nuovo"));
  EXPECT_EQ(ReadBytes(dir / "solo.txt"), "nuovo");
  ASSERT_EQ(stat((dir / "solo.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 4321u);
  }
  if (attributes) {
    char value[8] = {};
    EXPECT_EQ(getxattr((dir / "solo.txt").c_str(), "user.nota", value, sizeof value), 1);
    EXPECT_EQ(value[0], 'x');
  }
  // Hard links go on sharing the file.
  WriteBytes(dir / "uno.txt", "vecchio");
  ASSERT_EQ(link((dir / "uno.txt").c_str(), (dir / "due.txt").c_str()), 0);
  ASSERT_FALSE(WriteWholeFile(dir / "due.txt", "nuovo e più lungo"));
  EXPECT_EQ(ReadBytes(dir / "uno.txt"), "nuovo e più lungo");
  ASSERT_EQ(stat((dir / "uno.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, 2u);
  // A symbolic link stays one; the file it names gets the text.
  WriteBytes(dir / "meta.txt", "vecchio");
  ASSERT_EQ(symlink("meta.txt", (dir / "via.txt").c_str()), 0);
  ASSERT_FALSE(WriteWholeFile(dir / "via.txt", "nuovo"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "via.txt"));
  EXPECT_EQ(ReadBytes(dir / "meta.txt"), "nuovo");
  // A new file gets the usual mode for new files.
  mode_t mask = umask(022);
  ASSERT_FALSE(WriteWholeFile(dir / "nuovo.txt", ""));
  umask(mask);
  EXPECT_EQ(kit::testing::ModeOf(dir / "nuovo.txt"), 0644u);
  EXPECT_EQ(ReadBytes(dir / "nuovo.txt"), "");
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"due.txt", "meta.txt", "nuovo.txt", "solo.txt",
                                                  "uno.txt", "via.txt"}));
}

}  // namespace
}  // namespace scribola
