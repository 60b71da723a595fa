#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace monofy {

enum class Mode { mix, left, right };

// The sample data starts after a 44-byte header, in the input and in the output.
inline constexpr std::uint64_t kHeaderBytes = 44;
// The RIFF chunk size 36 + N must still fit in 32 bits; N is always even.
inline constexpr std::uint64_t kMaxDataBytes = (0xFFFFFFFFull - 36) & ~1ull;
// Read size of the copy; a multiple of the 8-byte frame pair so chunks stay aligned.
inline constexpr std::size_t kChunkBytes = 1 << 20;

// A run that cannot go on; `what()` is the console line, beginning with a line break.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An open file descriptor with the name used in messages. Errors throw Failure.
class File {
 public:
  File() = default;
  File(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  int fd() const { return fd_; }
  const std::string& name() const { return name_; }
  bool is_open() const { return fd_ >= 0; }

  void seek(std::uint64_t offset);
  std::uint64_t seek_end();
  // Reads until `size` bytes arrived or the end of the file; returns the count.
  std::size_t read_full(unsigned char* data, std::size_t size);
  void write_all(const unsigned char* data, std::size_t size);
  void close();

 private:
  int fd_ = -1;
  std::string name_;
};

// Standard output and standard error as one console. Messages begin with a line break; the
// line that a message ends goes out whole on the stream it was written to, so each stream
// holds complete lines, and when both reach one terminal or pipe the lines come in the order
// they were said.
class Console {
 public:
  Console(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void say(std::string_view text) { put(out_, text); }
  void warn(std::string_view text) { put(err_, text); }
  // Ends the open line and flushes both streams.
  void finish();

 private:
  void put(std::FILE* to, std::string_view text);
  void end_line();
  void use(std::FILE* to);

  std::FILE* out_;
  std::FILE* err_;
  std::FILE* open_ = nullptr;  // the stream whose last line has no line break yet
  std::FILE* last_ = nullptr;  // the stream written last
};

// While one exists, a signal that ends the process (INT, TERM, HUP, QUIT, PIPE, ...) first
// removes what the current Output created. Signals the process ignores stay ignored; the
// previous handling comes back when it goes.
class InterruptCleanup {
 public:
  InterruptCleanup();
  InterruptCleanup(const InterruptCleanup&) = delete;
  InterruptCleanup& operator=(const InterruptCleanup&) = delete;
  ~InterruptCleanup();
};

// The file a conversion writes; one at a time. A missing output is created and written in
// place; an existing regular file stays as it is until commit(), the new data going to a
// temporary beside it; a device or the like is written in place. Until commit() or keep(),
// what the run created goes away with the Output or with an ending signal. Errors throw
// Failure.
class Output {
 public:
  // `write` false: the run will not write, so an existing file is left alone (is_open() is
  // false), and a missing one is still created.
  Output(const std::string& name, bool write);
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output();

  bool is_open() const { return file_.is_open(); }
  File& file() { return file_; }
  // The file is complete and closed: it takes the output's place.
  void commit();
  // Closes the file and leaves it as it is.
  void keep();

 private:
  void forget();

  InterruptCleanup cleanup_;
  File file_;
  std::string created_;  // what the run made and must remove unless it completes
  std::string target_;   // the file a temporary replaces, when there is one
};

// nullptr (no option) and "-mix" give mix mode; anything unknown gives nullopt.
std::optional<Mode> parse_option(const char* option);

// The argument with the first character of its last path component replaced by '_';
// empty when the argument names no file (empty, or ending in '/'). A character is a UTF-8
// sequence with the combining marks after it; a byte that starts no sequence, or the start of
// one that breaks off, counts as one character.
std::string output_name(std::string_view input);

// The banner's block characters as UTF-8 or as code page 437 bytes.
std::string banner(bool utf8);
// The help text; after a bad argument it starts with one line break instead of two.
std::string usage(bool after_bad_argument);

std::array<unsigned char, kHeaderBytes> wav_header(std::uint32_t data_bytes);

// The N that a conversion of an input of `input_bytes` bytes writes.
std::uint64_t mono_data_bytes(Mode mode, std::uint64_t input_bytes);

// Copy the kept samples to the output's current position, then close the input.
// More than `max_data` bytes of output is refused.
void copy_mix(File& in, File& out, std::uint64_t max_data = kMaxDataBytes);
void copy_channel(std::string_view word, File& in, File& out, Console& console,
                  std::uint64_t max_data = kMaxDataBytes);

// Writes the header for the data after offset 44 over the placeholder and closes the output.
void rewrite_header(File& out, Console& console);

// The whole program; returns the exit status. Messages go to `out`, failures to `err`.
int run(int argc, const char* const* argv, std::FILE* out, std::FILE* err, bool utf8);

}  // namespace monofy
