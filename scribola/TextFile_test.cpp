#include "scribola/TextFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "testing/ScratchFiles.h"

namespace scribola {
namespace {

using kit::testing::ReadBytes;
using kit::testing::ScratchDir;
using kit::testing::WriteBytes;

TEST(FullFileName, JoinsNameDotAndExtensionAsTyped) {
  EXPECT_EQ(FullFileName("D:\\dati\\lettera", "txt"), "D:\\dati\\lettera.txt");
  EXPECT_EQ(FullFileName("D:\\dati\\lettera", ""), "D:\\dati\\lettera.");
  EXPECT_EQ(FullFileName(" /tmp/a ", " c"), " /tmp/a . c");
  EXPECT_EQ(FullFileName("", ""), ".");
}

TEST(TextFromFileBytes, SplitsAtCrOrCrLfAndEndsEveryLineWithCrLf) {
  struct Case {
    std::string bytes, text;
  };
  const Case cases[] = {
      {"", ""},
      {"uno\r\ndue", "uno\r\ndue\r\n"},
      {"uno\r\ndue\r\n", "uno\r\ndue\r\n"},
      {"\r\n", "\r\n"},
      {"a\rb", "a\r\nb\r\n"},
      {"a\r\r\nb", "a\r\n\r\nb\r\n"},
      {"a\nb\n", "a\nb\n\r\n"},  // a lone LF belongs to its line
      {"\n\r", "\n\r\n"},
      {"x", "x\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextFromFileBytes(c.bytes), c.text);
  EXPECT_EQ(FileBytesFromText(""), "\r\n");
  EXPECT_EQ(FileBytesFromText("a\r\n"), "a\r\n\r\n");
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
  // An existing file is emptied first.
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

}  // namespace
}  // namespace scribola
