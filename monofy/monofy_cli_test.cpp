// Runs the real binary: console bytes, exit statuses, files left behind, and a real WAV
// reader's view of the output.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/Programs.h"
#include "testing/ScratchFiles.h"

namespace fs = std::filesystem;
namespace kt = kit::testing;

namespace {

const char* const kBannerUtf8 =
    "\n"
    "\n      ▄█▀▀▀ █▀█▀█ █▀▀█ █▀▀▄ █▀▀█ ▄▀▀▄"
    "\n      ▀▄▄     █   █▄   █  █ █▄   █  █"
    "\n         ▀▄   █   █▀   █▀▀▄ █▀   █  █"
    "\n      ▄▄▄█▀  ▄█▄  █▄▄█ █  █ █▄▄█ ▀▄▄▀"
    "\n      **************to***************"
    "\n         ▄█ █▄  ▄▀▀▀▄  █   █▀ ▄▀▀▀▄"
    "\n         █▀█▀█  █   █  ██  █  █   █"
    "\n         █   █  █   █  █ █ █  █   █"
    "\n         █   █  █   █  █  ██  █   █"
    "\n        ▄█   █▄ ▀▄▄▄▀ ▄█   █  ▀▄▄▄▀"
    "\n      -------------------------------";

// Holds no final line break, like the banner. The same text goes to standard output when help is
// asked for and to standard error after a mistake, so both expectations are built from it.
const char* const kHelpTail =
    "HELP: monofy filename [option]\n\nOption:\n -l    :use left channel\n -r    :use right "
    "channel\n -mix  :mix left and right channel";

// Goes on searching after the inserted text, so a `to` that contains `from` is not replaced again.
// `from` must not be empty: an empty string matches at once in every position and the loop would
// not end.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

// Derived from the UTF-8 banner, so the two expectations cannot drift apart. A block character
// takes three bytes in UTF-8 and one in code page 437. The order of the three steps is free, as
// none inserts bytes that another searches for.
std::string banner_cp437() {
  std::string text = replace_all(kBannerUtf8, "█", "\xDB");
  text = replace_all(text, "▄", "\xDC");
  return replace_all(text, "▀", "\xDF");
}

// 44 header bytes, then frames whose samples are all distinct.
std::string stereo(int frames, const std::string& tail = "") {
  // Filler, not a valid header. The conversions below succeed on it, so they rest on the 44-byte
  // offset and not on what the input's header says.
  std::string file(44, '\xEE');
  // Sample s is the byte pair {s, 0x80 + s} and a frame holds two samples, so stereo(3) is 44 + 3
  // * 4 = 56 bytes. The values wrap at 256, so pairs repeat from frame 128 on; larger inputs serve
  // for their size.
  for (int s = 0; s < 2 * frames; ++s) {
    file += static_cast<char>(s);
    file += static_cast<char>(0x80 + s);
  }
  return file + tail;
}

// GoogleTest builds a new fixture for every test, so tests share no files. Cases within one test
// do share dir_, and the loops that need an empty folder call clear() first.
class Cli : public ::testing::Test {
 protected:
  kt::Outcome monofy(const std::vector<std::string>& args, const char* locale = "C.UTF-8") {
    return kt::RunProgram(kt::BuiltProgram("monofy"), args,
                          {.cwd = dir_.path(), .environment = {std::string("LC_ALL=") + locale}});
  }

  // Empties the scratch folder for the next case.
  void clear() {
    // remove_all deletes a symbolic link itself and does not follow it, so links to /proc/self/mem
    // or /dev/full go without their targets being touched.
    for (const auto& e : fs::directory_iterator(dir_.path())) fs::remove_all(e.path());
  }

  // The names in the scratch folder or one of its folders, hidden ones too.
  std::vector<std::string> listing(const fs::path& folder = {}) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ / folder.string()))
      names.push_back(e.path().filename());
    // A directory is read in no fixed order. Expected lists must be sorted by byte value too,
    // which puts "_ong.wav" before "song.wav".
    std::sort(names.begin(), names.end());
    return names;
  }

  kt::ScratchDir dir_;
};

using Names = std::vector<std::string>;

TEST_F(Cli, BannerFollowsTheConsoleEncoding) {
  struct Case {
    const char* locale;
    std::string banner;
  };
  for (const Case& c : {Case{"C.UTF-8", kBannerUtf8}, Case{"C", banner_cp437()}}) {
    SCOPED_TRACE(c.locale);
    kt::Outcome r = monofy({}, c.locale);
    // The usage after a mistake is part of the complaint.
    EXPECT_EQ(r.out, c.banner + "\n");
    // Giving no file name is a mistake: the usage goes to standard error with status 255, while
    // --help puts it on standard output with status 0.
    EXPECT_EQ(r.err, "\n" + std::string(kHelpTail) + "\n");
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(listing().empty());
  }
}

// Wherever they stand, before anything else: no banner first, no file touched.
TEST_F(Cli, HelpAndVersionOnStandardOutput) {
  const std::string help = kBannerUtf8 + std::string("\n\n") + kHelpTail + "\n";
  const std::string version = std::string("monofy ") + KIT_VERSION + "\n";
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"--help"}, help},
      {{"-h"}, help},
      {{"--version"}, version},
      {{"song.wav", "--help"}, help},
      {{"song.wav", "-r", "-h"}, help},
      {{"--version", "song.wav"}, version},
      {{"song.wav", "-x", "--version", "--help"}, version},
  };
  kt::WriteBytes(dir_ / "song.wav", stereo(3));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    kt::Outcome r = monofy(c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(listing(), Names{"song.wav"});
  }
}

// Both streams into one pipe, as a terminal shows them: the lines in the order they were said.
TEST_F(Cli, TogetherTheStreamsKeepTheirOrder) {
  const std::string banner = kBannerUtf8;
  const std::string help = std::string(kHelpTail) + "\n";
  struct Case {
    std::vector<std::string> args;
    std::string together;
  };
  const Case cases[] = {
      {{}, banner + "\n\n" + help},
      {{"song.wav", "-L"},
       banner + "\nCreato _ong.wav\nAperto song.wav\n**BAD ARGUMENT**\n" + help},
      {{"nope.wav"}, banner + "\nImpossibile aprire nope.wav: No such file or directory\n"},
      {{"mem.wav", "-l"},
       banner + "\nCreato _em.wav\nAperto mem.wav\nRicopia\nErrore di lettura da mem.wav: "
                "Input/output error\n"},
      {{"song.wav", "-l"},
       banner + "\nCreato _ong.wav\nAperto song.wav\nRicopia\nWriting header\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    clear();
    kt::WriteBytes(dir_ / "song.wav", stereo(3));
    // The process that opens the link resolves "self", so the program reads its own memory. The
    // open succeeds, which lets the messages run up to "Ricopia" before the read fails.
    fs::create_symlink("/proc/self/mem", dir_ / "mem.wav");
    // Standard error becomes a copy of the standard output descriptor, so both land in one pipe in
    // the order written. Output held back in a buffer while an error is written would show up here
    // in the wrong place.
    kt::Outcome r =
        kt::RunProgram(kt::BuiltProgram("monofy"), c.args,
                       {.cwd = dir_.path(), .environment = {"LC_ALL=C.UTF-8"}, .in_child = [] {
                          ::dup2(STDOUT_FILENO, STDERR_FILENO);
                        }});
    EXPECT_EQ(r.out, c.together);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(Cli, RunLinesStatusesAndFilesLeft) {
  const std::string input = stereo(3);
  struct Case {
    std::vector<std::string> args;
    std::string lines;  // on standard output, after the banner
    int status;
    std::string output;  // the file that holds the result
    std::size_t output_size;
  };
  const std::string song = "\nCreato _ong.wav\nAperto song.wav";
  // The input has 3 frames, samples 0 to 5. Mixing keeps both samples of frames 0 and 2, so 44 + 2
  // * 4 = 52 bytes; one channel keeps a sample from each frame, so 44 + 3 * 2 = 50. A bad option
  // leaves 44, the header's room alone. Words after the first option change neither messages nor
  // status.
  const Case cases[] = {
      {{"song.wav"}, song + "\nWriting header", 0, "_ong.wav", 52},
      {{"song.wav", "-mix"}, song + "\nWriting header", 0, "_ong.wav", 52},
      {{"song.wav", "-l"}, song + "\nRicopia\nWriting header", 0, "_ong.wav", 50},
      {{"song.wav", "-r", "-l", "more"}, song + "\nRicopia\nWriting header", 0, "_ong.wav", 50},
      {{"song.wav", "-L"}, song, 255, "_ong.wav", 44},
      {{"a.wav", "-mixx"}, "\nCreato _.wav\nAperto a.wav", 255, "_.wav", 44},
      {{"music/song.wav", "-r"},
       "\nCreato music/_ong.wav\nAperto music/song.wav\nRicopia\nWriting header",
       0,
       "music/_ong.wav",
       50},
      {{"a-long-name-that-no-short-buffer-would-hold.wav"},
       "\nCreato _-long-name-that-no-short-buffer-would-hold.wav"
       "\nAperto a-long-name-that-no-short-buffer-would-hold.wav\nWriting header",
       0,
       "_-long-name-that-no-short-buffer-would-hold.wav",
       52},
      // The first character goes whole, however many bytes it takes.
      {{"ütf8€.wav", "-r"},
       "\nCreato _tf8€.wav\nAperto ütf8€.wav\nRicopia\nWriting header",
       0,
       "_tf8€.wav",
       50},
      {{"music/€.wav"},
       "\nCreato music/_.wav\nAperto music/€.wav\nWriting header",
       0,
       "music/_.wav",
       52},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    clear();
    fs::create_directories((dir_ / c.args[0]).parent_path());
    kt::WriteBytes(dir_ / c.args[0], input);
    kt::Outcome r = monofy(c.args);
    EXPECT_EQ(r.out, kBannerUtf8 + c.lines + "\n");
    // The option is judged after both files are open, so the lines about the files are already on
    // standard output when the complaint goes to standard error.
    EXPECT_EQ(r.err, c.status == 0 ? "" : "**BAD ARGUMENT**\n" + std::string(kHelpTail) + "\n");
    EXPECT_EQ(r.status, c.status);
    Names both = {fs::path(c.args[0]).filename(), fs::path(c.output).filename()};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(listing(fs::path(c.output).parent_path()), both);
    std::string out = kt::ReadBytes(dir_ / c.output);
    EXPECT_EQ(out.size(), c.output_size);
    if (c.status != 0) {
      // The real header is written last, after the copy. A run stopped by its option therefore
      // leaves zeros where the header would have gone.
      EXPECT_EQ(out, std::string(44, '\0'));
    }
    EXPECT_EQ(kt::ReadBytes(dir_ / c.args[0]), input);
  }
}

// Five frames and a lone byte: mixing keeps frames 0, 2 and 4, which is 3 * 4 = 12 data bytes, and
// drops the odd byte. The second run replaces the first one's output, so `plain` is read in
// between.
TEST_F(Cli, MixOptionAndNoOptionGiveTheSameFile) {
  kt::WriteBytes(dir_ / "song.wav", stereo(5, "\x01"));
  ASSERT_EQ(monofy({"song.wav"}).status, 0);
  std::string plain = kt::ReadBytes(dir_ / "_ong.wav");
  ASSERT_EQ(monofy({"song.wav", "-mix"}).status, 0);
  EXPECT_EQ(kt::ReadBytes(dir_ / "_ong.wav"), plain);
  EXPECT_EQ(plain.size(), 44u + 12u);
}

// Each refused run: its message, status 255, and which files exist afterwards.
TEST_F(Cli, FailuresLeaveNoOutputAndTouchNoInput) {
  const std::string input = stereo(3);
  const std::string after_open = "\nCreato _ong.wav\nAperto song.wav";
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture; the folder and the
    // input bytes come in as arguments.
    void (*prepare)(const fs::path& dir, const std::string& input);
    std::vector<std::string> args;
    std::string lines;  // on standard output, after the banner
    std::string error;  // on standard error
    Names left;
  };
  const Case cases[] = {
      {"missing input",
       [](const fs::path&, const std::string&) {},
       {"nope.wav"},
       "",
       "Impossibile aprire nope.wav: No such file or directory",
       {}},
      {"input is a directory",
       [](const fs::path& d, const std::string&) { fs::create_directory(d / "in.wav"); },
       {"in.wav", "-r"},
       "",
       "Impossibile aprire in.wav: Is a directory",
       {"in.wav"}},
      {"name begins with _",
       [](const fs::path& d, const std::string& in) { kt::WriteBytes(d / "_song.wav", in); },
       {"_song.wav"},
       "",
       "Il file di uscita coincide con quello di ingresso: _song.wav",
       {"_song.wav"}},
      {"output name is a link to the input",
       [](const fs::path& d, const std::string& in) {
         kt::WriteBytes(d / "song.wav", in);
         // Two different names for one file: comparing names would not notice it, and truncating
         // the output would destroy the input.
         fs::create_hard_link(d / "song.wav", d / "_ong.wav");
       },
       {"song.wav", "-l"},
       "",
       "Il file di uscita coincide con quello di ingresso: song.wav",
       {"_ong.wav", "song.wav"}},
      {"output cannot be created",
       [](const fs::path& d, const std::string& in) {
         kt::WriteBytes(d / "song.wav", in);
         // Opening a directory for writing fails even for root, which a write-protected folder
         // would not ensure.
         fs::create_directory(d / "_ong.wav");
       },
       {"song.wav"},
       "",
       "Impossibile creare _ong.wav: Is a directory",
       {"_ong.wav", "song.wav"}},
      {"empty file name",
       [](const fs::path&, const std::string&) {},
       {""},
       "",
       "Nome di file non valido: ",
       {}},
      {"read fails during the copy",
       [](const fs::path& d, const std::string&) {
         // The process's own memory: offset 44 is never mapped, so the read fails.
         fs::create_symlink("/proc/self/mem", d / "song.wav");
       },
       {"song.wav", "-r"},
       after_open + "\nRicopia",
       "Errore di lettura da song.wav: Input/output error",
       {"song.wav"}},
      {"write fails during the copy",
       [](const fs::path& d, const std::string& in) {
         kt::WriteBytes(d / "song.wav", in);
         // /dev/full can be opened but refuses writes, so the failure comes after both files are
         // open.
         fs::create_symlink("/dev/full", d / "_ong.wav");
       },
       {"song.wav"},
       after_open,
       "Errore di scrittura su _ong.wav: No space left on device",
       // The link was there before the run, so it stays.
       {"_ong.wav", "song.wav"}},
      {"data too large for the header",
       [](const fs::path& d, const std::string&) {
         // Sparse: one frame more than the 32-bit sizes can describe in "-r" mode.
         kt::WriteBytes(d / "song.wav", "");
         // In -r mode a frame gives 2 bytes, and the RIFF size is the data plus 36. So 2147483629
         // frames still fit; one more gives 4294967260 data bytes, and adding 36 makes exactly
         // 2^32, too much for 32 bits. The refusal comes before an output is created.
         fs::resize_file(d / "song.wav", 44 + 4 * ((0xFFFFFFFFull - 36) / 2 + 1));
       },
       {"song.wav", "-r"},
       "",
       "Dati troppo grandi per un file WAV: song.wav",
       {"song.wav"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    c.prepare(dir_.path(), input);
    const fs::path in = dir_ / c.args[0];
    // Decided before the run, while the file is as prepared. symlink_status does not follow the
    // link to /proc/self/mem, and file_size, which throws for a missing file, is reached only for
    // a regular one. The size test keeps the sparse 8 GiB input from being read into memory.
    const bool fixture_input =
        fs::is_regular_file(fs::symlink_status(in)) && fs::file_size(in) == input.size();
    kt::Outcome r = monofy(c.args);
    EXPECT_EQ(r.out, kBannerUtf8 + c.lines + "\n");
    EXPECT_EQ(r.err, c.error + "\n");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(listing(), c.left);
    if (fixture_input) {
      EXPECT_EQ(kt::ReadBytes(in), input);
    }
  }
}

// An output that was there before the run is the result of an earlier one: only a finished
// conversion may replace it.
TEST_F(Cli, EarlierOutputSurvivesEveryFailedRun) {
  const std::string input = stereo(3);
  const std::string earlier = "an earlier conversion";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    void (*prepare)(const fs::path& dir, const std::string& input);
  };
  // Without an earlier output a bad option leaves 44 zero bytes under the output name. With one,
  // the old contents must stay, so the file cannot be truncated when the run starts.
  const Case cases[] = {
      {"bad option",
       {"song.wav", "-x"},
       [](const fs::path& d, const std::string& in) { kt::WriteBytes(d / "song.wav", in); }},
      {"read fails during the copy",
       {"song.wav", "-r"},
       [](const fs::path& d, const std::string&) {
         fs::create_symlink("/proc/self/mem", d / "song.wav");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    c.prepare(dir_.path(), input);
    kt::WriteBytes(dir_ / "_ong.wav", earlier);
    kt::Outcome r = monofy(c.args);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(kt::ReadBytes(dir_ / "_ong.wav"), earlier);
    EXPECT_EQ(listing(), (Names{"_ong.wav", "song.wav"}));
  }
}

TEST_F(Cli, FullDiskKeepsTheEarlierOutput) {
  const fs::path disk = dir_ / "disk";
  fs::create_directory(disk);
  std::string why;
  if (!kt::MountTmpfs(disk, "size=64k", 0, &why)) GTEST_SKIP() << why;
  // A local of the test body, so it is destroyed before the fixture's dir_, and the disk is gone
  // before its mount point is removed.
  kt::Unmount unmount(disk);
  // The input lies elsewhere; only the output needs room on the small disk.
  kt::WriteBytes(dir_ / "big.wav", stereo(64 * 1024));
  // 64 * 1024 frames are 256 KiB of data, of which -l keeps 128 KiB, twice what the disk holds.
  // The link puts the input's name on the small disk, and the output goes beside that name, not
  // beside big.wav.
  fs::create_symlink(dir_ / "big.wav", disk / "song.wav");
  const std::string earlier = stereo(2);
  kt::WriteBytes(disk / "_ong.wav", earlier);
  kt::Outcome r = kt::RunProgram(kt::BuiltProgram("monofy"), {"song.wav", "-l"}, {.cwd = disk});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "Errore di scrittura su _ong.wav: No space left on device\n");
  EXPECT_EQ(kt::ReadBytes(disk / "_ong.wav"), earlier);
  EXPECT_EQ(listing(disk), (Names{"_ong.wav", "song.wav"}));
}

// A finished run replaces the earlier output as the file it was: its mode stays, and a link
// under the output name keeps pointing at the data.
TEST_F(Cli, FinishedRunReplacesTheEarlierOutput) {
  kt::WriteBytes(dir_ / "song.wav", stereo(3));
  ASSERT_EQ(monofy({"song.wav", "-r"}).status, 0);
  const std::string fresh = kt::ReadBytes(dir_ / "_ong.wav");

  kt::WriteBytes(dir_ / "_ong.wav", "an earlier conversion");
  fs::permissions(dir_ / "_ong.wav", fs::perms(0640));
  ASSERT_EQ(monofy({"song.wav", "-r"}).status, 0);
  EXPECT_EQ(kt::ReadBytes(dir_ / "_ong.wav"), fresh);
  EXPECT_EQ(kt::ModeOf(dir_ / "_ong.wav"), 0640u);
  EXPECT_EQ(listing(), (Names{"_ong.wav", "song.wav"}));

  fs::remove(dir_ / "_ong.wav");
  fs::create_directory(dir_ / "kept");
  kt::WriteBytes(dir_ / "kept/take.wav", "an earlier conversion");
  fs::create_symlink("kept/take.wav", dir_ / "_ong.wav");
  ASSERT_EQ(monofy({"song.wav", "-r"}).status, 0);
  // Renaming a new file onto "_ong.wav" would put a regular file in the link's place and leave
  // take.wav with its old text.
  EXPECT_TRUE(fs::is_symlink(dir_ / "_ong.wav"));
  EXPECT_EQ(kt::ReadBytes(dir_ / "kept/take.wav"), fresh);
  EXPECT_EQ(listing("kept"), Names{"take.wav"});
}

// Waits until the run has written more than a megabyte into some file other than its input.
bool copying(const fs::path& dir) {
  // Polls about once a millisecond and gives up after 20000 tries. Names other than the input's
  // all count, because a run that has to preserve an earlier output may keep its data under a name
  // other than "_ong.wav".
  for (int i = 0; i < 20000; ++i) {
    for (const auto& e : fs::directory_iterator(dir)) {
      std::error_code ec;
      if (e.path().filename() != "song.wav" && e.is_regular_file(ec) &&
          e.file_size(ec) > (1u << 20))
        return true;
    }
    ::usleep(1000);
  }
  return false;
}

TEST_F(Cli, InterruptedRunRemovesWhatItWasWriting) {
  const std::string earlier = "an earlier conversion";
  for (int signo : {SIGINT, SIGTERM, SIGHUP}) {
    for (bool had_output : {false, true}) {
      SCOPED_TRACE(std::string(::strsignal(signo)) + (had_output ? ", earlier output" : ""));
      clear();
      // Sparse, so the copy takes seconds but the disk holds only what was written.
      kt::WriteBytes(dir_ / "song.wav", "");
      // In -r mode 6 GiB of data become 3 GiB, which the 32-bit header sizes can still describe,
      // so the run is not refused and gets to the copy.
      fs::resize_file(dir_ / "song.wav", 44 + (std::uint64_t{6} << 30));
      if (had_output) kt::WriteBytes(dir_ / "_ong.wav", earlier);
      kt::StartedProgram run(kt::BuiltProgram("monofy"), {"song.wav", "-r"}, {.cwd = dir_.path()});
      // A signal sent sooner could end the program before it had created a file, and the test
      // would pass with nothing to remove.
      ASSERT_TRUE(copying(dir_.path()));
      run.Signal(signo);
      kt::Outcome r = run.Wait();
      // The parent must see death by the signal, not an exit status. A program that catches the
      // signal to clean up has to end by that same signal afterwards.
      EXPECT_EQ(r.signal, signo);
      if (had_output) {
        EXPECT_EQ(listing(), (Names{"_ong.wav", "song.wav"}));
        EXPECT_EQ(fs::file_size(dir_ / "_ong.wav"), earlier.size());
        EXPECT_TRUE(kt::ReadBytes(dir_ / "_ong.wav") == earlier);
      } else {
        EXPECT_EQ(listing(), Names{"song.wav"});
      }
    }
  }
}

// Started with hang-ups ignored, as nohup does: a hang-up leaves the run going.
TEST_F(Cli, IgnoredHangUpStaysIgnored) {
  kt::WriteBytes(dir_ / "song.wav", "");
  fs::resize_file(dir_ / "song.wav", 44 + (std::uint64_t{6} << 30));
  // An ignored signal stays ignored across exec. The program has to respect the setting it
  // inherits: installing its own SIGHUP handler regardless would undo what the caller asked for.
  kt::StartedProgram run(kt::BuiltProgram("monofy"), {"song.wav", "-r"},
                         {.cwd = dir_.path(), .in_child = [] { ::signal(SIGHUP, SIG_IGN); }});
  ASSERT_TRUE(copying(dir_.path()));
  run.Signal(SIGHUP);
  // No earlier output exists here, so the growth is looked for under the output's own name. An
  // error counts as 0, because file_size reports it as the largest possible value.
  const auto size = [&] {
    std::error_code ec;
    auto n = fs::file_size(dir_ / "_ong.wav", ec);
    return ec ? 0 : n;
  };
  const auto before = size();
  // Growth of 8 MiB past the size measured after the signal shows a copy still running, not a last
  // buffer being written out.
  for (int i = 0; i < 5000 && size() < before + (8u << 20); ++i) ::usleep(1000);
  EXPECT_GE(size(), before + (8u << 20));
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait().signal, SIGTERM);
  EXPECT_EQ(listing(), Names{"song.wav"});
}

// Python's wave module and soxi both read the output as 16-bit mono at 44100 Hz.
TEST_F(Cli, WavReadersAcceptEveryOutput) {
  struct Case {
    int frames;
    std::string tail;
    const char* option;
    int samples;
  };
  // With 4 frames and 3 extra bytes, mixing keeps frames 0 and 2 (4 samples) and then the first
  // extra sample, which begins frame 4. The last byte is half a sample and is dropped, so 5
  // remain.
  const Case cases[] = {
      {3, "", "-mix", 4},   {3, "", "-l", 3},   {3, "", "-r", 3}, {4, "\x01\x02\x03", "-mix", 5},
      {2, "\x01", "-l", 2}, {0, "", "-mix", 0}, {0, "", "-r", 0}, {1000, "", "-r", 1000},
  };
  // Prints the frame count from the header and then the bytes really read, so a header that
  // promises more data than the file holds is caught.
  const std::string python =
      "import sys, wave\n"
      "w = wave.open(sys.argv[1])\n"
      "print(w.getnchannels(), w.getsampwidth() * 8, w.getframerate(), w.getnframes(),"
      " len(w.readframes(1 << 20)))";
  const fs::path out = dir_ / "_ong.wav";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.frames) + " " + c.option);
    kt::WriteBytes(dir_ / "song.wav", stereo(c.frames, c.tail));
    ASSERT_EQ(monofy({"song.wav", c.option}).status, 0);
    kt::Outcome py = kt::RunProgram("/usr/bin/python3", {"-c", python, out});
    EXPECT_EQ(py.status, 0) << py.err;
    EXPECT_EQ(py.out, "1 16 44100 " + std::to_string(c.samples) + " " +
                          std::to_string(2 * c.samples) + "\n");
    std::string sox;
    for (const char* field : {"-c", "-b", "-r", "-s"}) {
      kt::Outcome r = kt::RunProgram("/usr/bin/soxi", {field, out});
      EXPECT_EQ(r.status, 0) << r.err;
      sox += r.out;
    }
    EXPECT_EQ(sox, "1\n16\n44100\n" + std::to_string(c.samples) + "\n");
  }
}

}  // namespace
