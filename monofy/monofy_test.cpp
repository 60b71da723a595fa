/*
 * Calls monofy's functions directly in the test process and compares the bytes, names, options and
 * failures they give. convert() drives a whole run on a file in the scratch folder and returns its
 * error text; the mode and chunk tests then compare "_ong.wav" with literal samples or with a slow
 * reference copy. The other tests take single steps, such as the header, the console or the copy
 * loops, and feed them descriptors or memory streams. wav_header() is checked against literal
 * bytes because other tests build their expectations with it.
 */
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "monofy/monofy.h"
#include "testing/ScratchFiles.h"

namespace fs = std::filesystem;
namespace kt = kit::testing;
using Bytes = std::string;

namespace {

// A fresh scratch folder per test.
class TempDir : public ::testing::Test {
 protected:
  kt::ScratchDir dir_;
};

template <std::size_t N>
Bytes bytes_of(const std::array<unsigned char, N>& a) {
  return Bytes(a.begin(), a.end());
}

// Input header bytes that must never reach the output.
Bytes with_header(const Bytes& data) {
  return Bytes(monofy::kHeaderBytes, '\xEE') + data;
}

// Sample k of the input is the pair {k, 0x80 + k}; frame f holds samples 2f and 2f+1.
Bytes samples(std::initializer_list<int> indices) {
  // samples({1, 3}) gives the bytes 01 81 03 83, so a result that is off by one byte or one sample
  // cannot match.
  Bytes out;
  for (int k : indices) {
    out += static_cast<char>(k);
    out += static_cast<char>(0x80 + k);
  }
  return out;
}

// Runs the program on `input`; returns its status and what it wrote to standard error.
struct Outcome {
  int status;
  std::string err;
};

// A null option is left out of argv altogether, which is how a command line without one looks.
// `in` must outlive the run, as argv points into it.
Outcome convert(const fs::path& input, const char* option) {
  std::string in = input.string();
  std::vector<const char*> argv = {"monofy", in.c_str()};
  if (option) argv.push_back(option);
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* null = std::fopen("/dev/null", "w");
  // open_memstream sets text and size for good when the stream is closed, so the Outcome is built
  // after fclose. The buffer belongs to the caller and is freed once copied.
  std::FILE* err = ::open_memstream(&text, &size);
  int status = monofy::run(static_cast<int>(argv.size()), argv.data(), null, err, true);
  std::fclose(err);
  std::fclose(null);
  Outcome outcome{status, std::string(text, size)};
  std::free(text);
  return outcome;
}

struct ModeCase {
  const char* fixture;
  Bytes input;  // the whole input file
  Bytes mix, right, left;
};

TEST_F(TempDir, ModesKeepTheRightBytesAndHeaderDescribesThem) {
  // Mixing keeps two samples and skips two; right takes the first sample of a frame and left the
  // second. In "partial frame", samples 0 to 4, mixing gives 0 1 and then 4, right gives 0 2 4,
  // left 1 3. Half a sample at the end is dropped.
  const ModeCase cases[] = {
      {"3 frames", with_header(samples({0, 1, 2, 3, 4, 5})), samples({0, 1, 4, 5}),
       samples({0, 2, 4}), samples({1, 3, 5})},
      {"4 frames", with_header(samples({0, 1, 2, 3, 4, 5, 6, 7})), samples({0, 1, 4, 5}),
       samples({0, 2, 4, 6}), samples({1, 3, 5, 7})},
      {"1 frame", with_header(samples({0, 1})), samples({0, 1}), samples({0}), samples({1})},
      {"partial frame", with_header(samples({0, 1, 2, 3, 4})), samples({0, 1, 4}),
       samples({0, 2, 4}), samples({1, 3})},
      {"trailing byte", with_header(samples({0, 1, 2, 3}) + Bytes("\x77")), samples({0, 1}),
       samples({0, 2}), samples({1, 3})},
      {"sample and a half", with_header(samples({0, 1, 2, 3, 4, 5, 6}) + Bytes("\x77")),
       samples({0, 1, 4, 5}), samples({0, 2, 4, 6}), samples({1, 3, 5})},
      {"lone byte", with_header(Bytes("\x77")), {}, {}, {}},
      {"no data", with_header({}), {}, {}, {}},
      {"short of a header", Bytes(10, '\xEE'), {}, {}, {}},
      {"empty", {}, {}, {}, {}},
  };
  for (const ModeCase& c : cases) {
    struct Run {
      const char* option;
      monofy::Mode mode;
      const Bytes& data;
    };
    for (const Run& r :
         {Run{nullptr, monofy::Mode::mix, c.mix}, Run{"-r", monofy::Mode::right, c.right},
          Run{"-l", monofy::Mode::left, c.left}}) {
      SCOPED_TRACE(std::string(c.fixture) + " " + (r.option ? r.option : "(mix)"));
      kt::WriteBytes(dir_ / "song.wav", c.input);
      Outcome outcome = convert(dir_ / "song.wav", r.option);
      EXPECT_EQ(outcome.status, 0) << outcome.err;
      auto header = monofy::wav_header(static_cast<std::uint32_t>(r.data.size()));
      Bytes expected = bytes_of(header) + r.data;
      // The output of the previous run is still there, so this also shows that a shorter result
      // leaves no tail of a longer one behind.
      EXPECT_EQ(kt::ReadBytes(dir_ / "_ong.wav"), expected);
      EXPECT_EQ(kt::ReadBytes(dir_ / "song.wav"), c.input);
      // Takes the size of the whole file, header included, and must predict the bytes actually
      // copied; a file shorter than a header gives 0.
      EXPECT_EQ(monofy::mono_data_bytes(r.mode, c.input.size()), r.data.size());
    }
  }
}

// The sample-at-a-time copy, as a reference for the buffered one.
Bytes reference_copy(const Bytes& file, std::size_t start, int keep, int skip) {
  // Works in samples of two bytes: copies `keep`, passes over `skip`, and stops when fewer than
  // two bytes remain. `keep` or `skip` must be above 0, or `at` would not advance and the loop
  // would not end.
  Bytes out;
  out.reserve(file.size());
  std::size_t at = start;
  for (;;) {
    for (int i = 0; i < keep; ++i, at += 2) {
      if (at + 2 > file.size()) return out;
      out.push_back(file[at]);
      out.push_back(file[at + 1]);
    }
    for (int i = 0; i < skip; ++i, at += 2)
      if (at + 2 > file.size()) return out;
  }
}

// The data ends just short of, on and just past a multiple of the chunk size, so that frames,
// samples and a lone byte fall across the edge.
TEST_F(TempDir, ChunkBoundariesMatchSampleAtATimeCopy) {
  const std::size_t k = monofy::kChunkBytes;
  for (std::size_t data_size : {k - 1, k, k + 1, k + 2, k + 3, k + 6, k + 7, 2 * k + 5}) {
    // Bytes that differ from place to place, so a sample from the wrong place shows.
    const Bytes file = kt::PatternBytes(monofy::kHeaderBytes + data_size);
    kt::WriteBytes(dir_ / "song.wav", file);
    struct Run {
      const char* option;
      std::size_t start;
      int keep, skip;
    };
    // Left starts at 46, one sample past the 44-byte header; from there both channels keep one
    // sample and skip one.
    for (const Run& r : {Run{"-mix", 44, 2, 2}, Run{"-r", 44, 1, 1}, Run{"-l", 46, 1, 1}}) {
      SCOPED_TRACE(std::to_string(data_size) + " " + r.option);
      Outcome outcome = convert(dir_ / "song.wav", r.option);
      ASSERT_EQ(outcome.status, 0) << outcome.err;
      Bytes out = kt::ReadBytes(dir_ / "_ong.wav");
      ASSERT_GE(out.size(), monofy::kHeaderBytes);
      EXPECT_TRUE(Bytes(out.begin() + 44, out.end()) ==
                  reference_copy(file, r.start, r.keep, r.skip));
    }
  }
}

TEST(WavHeader, EveryByteForSmallEmptyAndLargestData) {
  // The length is given because the text contains zero bytes, at which a plain conversion would
  // stop. "data" is a separate literal because its "da" would otherwise be read as more hex digits
  // of \x00. The rate bytes 44 AC are 0xAC44 = 44100, and 88 58 01 are 88200 bytes a second.
  const Bytes fixed(
      "WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x44\xAC\x00\x00\x88\x58\x01\x00\x02\x00\x10\x00"
      "data",
      32);
  struct Case {
    std::uint32_t data;
    Bytes riff_size, data_size;
  };
  // The RIFF size is the data plus 36: 6 gives 42 = 0x2A, and the largest data, 0xFFFFFFDA, gives
  // 0xFFFFFFFE.
  const Case cases[] = {
      {6, Bytes("\x2A\0\0\0", 4), Bytes("\x06\0\0\0", 4)},
      {0, Bytes("\x24\0\0\0", 4), Bytes("\0\0\0\0", 4)},
      {static_cast<std::uint32_t>(monofy::kMaxDataBytes), "\xFE\xFF\xFF\xFF", "\xDA\xFF\xFF\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    Bytes expected = "RIFF" + c.riff_size + fixed + c.data_size;
    auto header = monofy::wav_header(c.data);
    EXPECT_EQ(bytes_of(header), expected);
  }
}

// What one run says, apart on two streams and together on one.
TEST(Console, EachStreamGetsWholeLinesInTheOrderSaid) {
  struct Message {
    bool failure;
    const char* text;
  };
  struct Case {
    const char* name;
    std::vector<Message> said;
    std::string out, err, together;
  };
  // A line stays open until the next message or finish() ends it. On separate streams a failure's
  // first line break is dropped, since it would only end a line on the other stream: "\nno" gives
  // "no\n" alone but "\na\nno\n" together. A break already there is not doubled.
  const Case cases[] = {
      {"nothing", {}, "", "", ""},
      {"one stream", {{false, "\na"}, {false, "\nb"}}, "\na\nb\n", "", "\na\nb\n"},
      {"failure after a line", {{false, "\na"}, {true, "\nno"}}, "\na\n", "no\n", "\na\nno\n"},
      {"failure carrying on a line",
       {{false, "\na"}, {true, "**X**\nmore"}},
       "\na\n",
       "**X**\nmore\n",
       "\na**X**\nmore\n"},
      {"empty line first", {{false, "x"}, {true, "\n\nh"}}, "x\n", "\nh\n", "x\n\nh\n"},
      {"line break already there", {{true, "e\n"}, {false, "o"}}, "o\n", "e\n", "e\no\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char *out_text = nullptr, *err_text = nullptr, *one_text = nullptr;
    std::size_t out_size = 0, err_size = 0, one_size = 0;
    std::FILE* out = ::open_memstream(&out_text, &out_size);
    std::FILE* err = ::open_memstream(&err_text, &err_size);
    std::FILE* one = ::open_memstream(&one_text, &one_size);
    {
      monofy::Console apart(out, err);
      monofy::Console together(one, one);
      for (const Message& m : c.said) {
        for (monofy::Console* console : {&apart, &together}) {
          if (m.failure)
            console->warn(m.text);
          else
            console->say(m.text);
        }
      }
      apart.finish();
      together.finish();
    }
    // The text pointers and sizes can be relied on once the streams are closed, so the comparisons
    // come after this.
    for (std::FILE* f : {out, err, one}) std::fclose(f);
    EXPECT_EQ(std::string(out_text, out_size), c.out);
    EXPECT_EQ(std::string(err_text, err_size), c.err);
    EXPECT_EQ(std::string(one_text, one_size), c.together);
    for (char* text : {out_text, err_text, one_text}) std::free(text);
  }
}

TEST(OutputName, ReplacesFirstCharacterOfTheFileName) {
  struct Case {
    const char* input;
    const char* output;
  };
  // "u\xCC\x88" is a letter and its combining mark, so all three bytes go. E2 82 is a sequence cut
  // short and counts as one character, but C0 cannot begin a sequence, so it goes alone and AF
  // stays. A path that ends in a slash has no file name and gives an empty result.
  const Case cases[] = {
      {"song.wav", "_ong.wav"},
      {"a.wav", "_.wav"},
      {"a", "_"},
      {"music/song.wav", "music/_ong.wav"},
      {"/srv/a.b/take 1.wav", "/srv/a.b/_ake 1.wav"},
      {"./x", "./_"},
      {"a-rather-long-recording-name-from-a-session.wav",
       "_-rather-long-recording-name-from-a-session.wav"},
      {"_ong.wav", "_ong.wav"},
      // UTF-8: the whole first character, with the marks that combine with it.
      {"ütf8€.wav", "_tf8€.wav"},
      {"€", "_"},
      {"take/𝄞 1.wav", "take/_ 1.wav"},
      {"u\xCC\x88"
       "ber.wav",
       "_ber.wav"},
      {"a\xCC\x81\xCC\xA7.wav", "_.wav"},
      // Not UTF-8: a byte, or the start of a sequence that breaks off, is one character.
      {"\xFC"
       "ber.wav",
       "_ber.wav"},
      {"\xE2\x82"
       "x.wav",
       "_x.wav"},
      {"\xC3", "_"},
      {"\xC0\xAF"
       "x",
       "_\xAF"
       "x"},
      {"\xED\xA0\x80"
       "x",
       "_\xA0\x80"
       "x"},
      {"\x80"
       "x",
       "_x"},
      {"music/", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(monofy::output_name(c.input), c.output) << c.input;
}

TEST(ParseOption, WholeAndCaseSensitive) {
  using monofy::Mode;
  EXPECT_EQ(monofy::parse_option(nullptr), Mode::mix);
  EXPECT_EQ(monofy::parse_option("-mix"), Mode::mix);
  EXPECT_EQ(monofy::parse_option("-l"), Mode::left);
  EXPECT_EQ(monofy::parse_option("-r"), Mode::right);
  // An empty word is refused, unlike a null pointer, which stands for no option and means mix.
  for (const char* bad : {"-L", "-R", "-MIX", "-m", "-mi", "-mixx", "-lr", "l", "", "--l"})
    EXPECT_EQ(monofy::parse_option(bad), std::nullopt) << bad;
}

monofy::File open_file(const fs::path& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  EXPECT_GE(fd, 0) << path;
  return monofy::File(fd, path.string());
}

TEST_F(TempDir, CopyReportsReadAndWriteFailures) {
  kt::WriteBytes(dir_ / "song.wav", with_header(samples({0, 1, 2, 3})));
  std::FILE* null = std::fopen("/dev/null", "w");
  monofy::Console console(null, null);
  {
    // A directory can be opened for reading, but read() on it fails, so the error arises inside
    // the copy.
    monofy::File in = open_file(dir_.path(), O_RDONLY | O_DIRECTORY);
    monofy::File out = open_file(dir_ / "out", O_RDWR | O_CREAT);
    EXPECT_THROW(monofy::copy_mix(in, out), monofy::Failure);
  }
  {
    monofy::File in = open_file(dir_ / "song.wav", O_RDONLY);
    monofy::File out = open_file("/dev/full", O_WRONLY);
    try {
      monofy::copy_channel("right", in, out, console);
      // Reached only if nothing was thrown: even these few bytes must fail before copy_channel
      // returns.
      ADD_FAILURE() << "write to a full device succeeded";
    } catch (const monofy::Failure& f) {
      EXPECT_EQ(std::string(f.what()),
                "\nErrore di scrittura su /dev/full: No space left on device");
    }
  }
  std::fclose(null);
}

TEST_F(TempDir, EndlessInputStopsAtTheLimit) {
  monofy::File in = open_file("/dev/zero", O_RDONLY);
  monofy::File out = open_file(dir_ / "out", O_RDWR | O_CREAT);
  const std::uint64_t limit = 3 * monofy::kChunkBytes;
  // /dev/zero has no end, so the limit alone can stop this copy.
  EXPECT_THROW(monofy::copy_mix(in, out, limit), monofy::Failure);
  EXPECT_LE(fs::file_size(dir_ / "out"), limit);
}

TEST_F(TempDir, HeaderRefusesSizesThatWouldWrap) {
  std::FILE* null = std::fopen("/dev/null", "w");
  monofy::Console console(null, null);
  struct Case {
    std::uint64_t data;
    bool fits;
  };
  // Two bytes past the maximum, data plus 36 is exactly 2^32 and would wrap to 0; at 2^32 the data
  // size itself would.
  for (Case c : {Case{monofy::kMaxDataBytes, true}, Case{monofy::kMaxDataBytes + 2, false},
                 Case{1ull << 32, false}}) {
    SCOPED_TRACE(c.data);
    // Sparse, so no disk space is spent on the zeros.
    monofy::File out = open_file(dir_ / "big.wav", O_RDWR | O_CREAT | O_TRUNC);
    // rewrite_header is given no size, so the length of the file is what tells it how much data
    // there is.
    ASSERT_EQ(::ftruncate(out.fd(), static_cast<off_t>(monofy::kHeaderBytes + c.data)), 0);
    if (c.fits) {
      monofy::rewrite_header(out, console);
      auto header = monofy::wav_header(static_cast<std::uint32_t>(c.data));
      Bytes head(44, '\0');
      int fd = ::open((dir_ / "big.wav").c_str(), O_RDONLY | O_CLOEXEC);
      EXPECT_EQ(::pread(fd, head.data(), head.size(), 0), 44);
      ::close(fd);
      EXPECT_EQ(head, bytes_of(header));
    } else {
      EXPECT_THROW(monofy::rewrite_header(out, console), monofy::Failure);
    }
  }
  std::fclose(null);
}

}  // namespace
