#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "monofy/monofy.h"

namespace monofy {

namespace {

int refuse(Console& console, const std::string& text) {
  console.warn(text);
  return -1;
}

std::string reason(int error) {
  return std::strerror(error);
}

// Everything after the output exists. A failure takes away what the run created, so no partial
// WAV remains and an earlier output stays as it was.
int convert(const std::optional<Mode>& mode, File& in, Output& out, Console& console) {
  try {
    if (!out.is_open()) {
      // Nothing written, so an earlier output keeps its data.
      return refuse(console, "**BAD ARGUMENT**" + usage(true));
    }
    static constexpr unsigned char kPlaceholder[kHeaderBytes] = {};
    out.file().write_all(kPlaceholder, sizeof kPlaceholder);
    if (!mode) {
      // A new output stays behind with its placeholder, as it always has.
      out.keep();
      return refuse(console, "**BAD ARGUMENT**" + usage(true));
    }
    if (*mode == Mode::mix)
      copy_mix(in, out.file());
    else
      copy_channel(*mode == Mode::right ? "right" : "left", in, out.file(), console);
    rewrite_header(out.file(), console);
    out.commit();
    return 0;
  } catch (const Failure& failure) {
    return refuse(console, failure.what());
  }
}

// Answers --help, -h and --version wherever they stand, before anything else happens.
std::optional<int> answer_standard_options(int argc, const char* const* argv, Console& console,
                                           bool utf8) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      console.say(banner(utf8) + usage(false));
      return 0;
    }
    if (arg == "--version") {
      console.say("monofy " KIT_VERSION);
      return 0;
    }
  }
  return std::nullopt;
}

int convert_file(int argc, const char* const* argv, Console& console, bool utf8) {
  if (auto status = answer_standard_options(argc, argv, console, utf8)) return *status;
  console.say(banner(utf8));
  if (argc < 2) return refuse(console, usage(false));

  const std::string in_name = argv[1];
  const std::string out_name = output_name(in_name);
  const std::optional<Mode> mode = parse_option(argc > 2 ? argv[2] : nullptr);
  const std::string same_file = "\nIl file di uscita coincide con quello di ingresso: " + in_name;
  if (out_name.empty()) return refuse(console, "\nNome di file non valido: " + in_name);
  if (out_name == in_name) return refuse(console, same_file);

  // The input is checked before the output exists, so a bad input leaves nothing behind.
  int in_fd = ::open(in_name.c_str(), O_RDONLY | O_CLOEXEC);
  if (in_fd < 0) return refuse(console, "\nImpossibile aprire " + in_name + ": " + reason(errno));
  File in(in_fd, in_name);
  struct stat in_stat {};
  if (::fstat(in_fd, &in_stat) != 0)
    return refuse(console, "\nImpossibile aprire " + in_name + ": " + reason(errno));
  if (S_ISDIR(in_stat.st_mode))
    return refuse(console, "\nImpossibile aprire " + in_name + ": " + reason(EISDIR));
  if (mode && S_ISREG(in_stat.st_mode) &&
      mono_data_bytes(*mode, static_cast<std::uint64_t>(in_stat.st_size)) > kMaxDataBytes)
    return refuse(console, "\nDati troppo grandi per un file WAV: " + in_name);

  // A link under the output name would otherwise have the output written over the input.
  struct stat out_stat {};
  if (::stat(out_name.c_str(), &out_stat) == 0 && out_stat.st_dev == in_stat.st_dev &&
      out_stat.st_ino == in_stat.st_ino)
    return refuse(console, same_file);

  std::optional<Output> out;
  try {
    out.emplace(out_name, mode.has_value());
  } catch (const Failure& failure) {
    return refuse(console, failure.what());
  }
  console.say("\nCreato " + out_name);
  console.say("\nAperto " + in_name);
  return convert(mode, in, *out, console);
}

}  // namespace

int run(int argc, const char* const* argv, std::FILE* out, std::FILE* err, bool utf8) {
  Console console(out, err);
  int status = convert_file(argc, argv, console, utf8);
  // The last line too ends with a line break, so a shell's prompt starts a line of its own.
  console.finish();
  return status;
}

}  // namespace monofy
