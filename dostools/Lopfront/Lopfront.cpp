#include "dostools/Lopfront/Lopfront.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

#include "dostools/Lopfront/ChopCount.h"
#include "dostools/Lopfront/ReplaceTarget.h"
#include "dostools/Lopfront/Temporaries.h"
#include "dostools/dos/TextOutput.h"

namespace lopfront {
namespace {

// Every message tells of something that went wrong, so they all go to standard error.
void print(const char* text) {
  dos::write_text(dos::kStandardError, text);
}

void print_disk_messages() {
  for (const char* line : kDiskMessages) print(line);
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The path the replacement must go to: through any symbolic links, so that a link to the
// file stays a link and the file itself is chopped. It must still be the file we opened.
bool real_path_of(const char* target, const struct stat& opened, std::string* path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(target, nullptr), &std::free);
  if (!real) return false;
  struct stat st {};
  if (::stat(real.get(), &st) != 0 || !same_file(st, opened)) return false;
  *path = real.get();
  return true;
}

// Whether the target is the current directory's "LOPFRONT.TMP" itself (by that name, a link
// of that name, or another name of the same file): creating the temporary would destroy it. So
// would the copy beside a target named "LOPFRONT.TMP" on another file system.
bool is_temp_file(const char* target, const std::string& real_path, const struct stat& opened) {
  struct stat temp {
  }, named{}, here{};
  if (::lstat(kTempName, &temp) == 0 &&
      (same_file(temp, opened) || (::lstat(target, &named) == 0 && same_file(temp, named))))
    return true;
  const auto slash = real_path.find_last_of('/');
  const std::string base = slash == std::string::npos ? real_path : real_path.substr(slash + 1);
  return base == kTempName && (::stat(".", &here) != 0 || here.st_dev != opened.st_dev);
}

// A copy that went wrong: the target stays as it was and the temporary file goes.
void abandon(Temporaries& temporaries, dos::FileHandle temp, dos::FileHandle target) {
  dos::close_file(temp);
  dos::close_file(target);
  temporaries.remove(kCurrentDirectorySlot);
}

}  // namespace

CopyOutcome copy_blocks(dos::FileHandle from, dos::FileHandle to, char* buffer) {
  for (;;) {
    const auto got = dos::read_file(from, buffer, kBlockSize);
    if (!got.ok()) return CopyOutcome::ReadFailed;
    if (got.value == 0) return CopyOutcome::Complete;
    const auto put = dos::write_file(to, buffer, got.value);
    if (!put.ok() || put.value < got.value) return CopyOutcome::WriteShort;
  }
}

int run(int argc, const char* const* argv) {
  if (dos::answer_standard_options(argc, argv, "Lopfront", kHelp)) return kExitOk;
  // A leading "--" lets a file be named like an option.
  if (argc > 1 && std::string_view(argv[1]) == "--") {
    --argc;
    ++argv;
  }
  if (argc < 3) {
    for (const char* line : kUsage) print(line);
    return kExitUsage;
  }
  const char* target_name = argv[1];

  const auto opened = dos::open_file(target_name, dos::kAccessReadWrite);
  if (!opened.ok()) {
    print(kNotAvailable);
    return kExitFailure;
  }
  const dos::FileHandle target = opened.value;

  // Only a plain file can be chopped: a device or a pipe has no head to cut.
  struct stat target_status {};
  std::string target_path;
  if (::fstat(target, &target_status) != 0 || !S_ISREG(target_status.st_mode) ||
      !real_path_of(target_name, target_status, &target_path)) {
    dos::close_file(target);
    print(kNotAvailable);
    return kExitFailure;
  }

  // The length, leaving the position where it was.
  const auto here = dos::seek_file(target, 0, dos::kSeekFromCurrent);
  const auto end = here.ok() ? dos::seek_file(target, 0, dos::kSeekFromEnd) : here;
  if (!end.ok() || !dos::seek_file(target, here.value, dos::kSeekFromStart).ok()) {
    dos::close_file(target);
    print(kNotAvailable);
    return kExitFailure;
  }
  const std::int64_t length = end.value;

  const std::optional<std::int32_t> count = parse_count(argv[2]);
  if (!count || *count > length || *count < 0) {
    dos::close_file(target);
    print(kInvalidSize);
    return kExitFailure;
  }
  // Nothing to remove: the file keeps its links, attributes and times.
  if (*count == 0) {
    dos::close_file(target);
    return kExitOk;
  }

  if (is_temp_file(target_name, target_path, target_status)) {
    dos::close_file(target);
    print(kIsTempFile);
    return kExitFailure;
  }

  if (!dos::seek_file(target, *count, dos::kSeekFromStart).ok()) {
    dos::close_file(target);
    print(kReadError);
    return kExitFailure;
  }

  Temporaries temporaries;
  const auto created = temporaries.create(kCurrentDirectorySlot, kTempName);
  if (!created.ok()) {
    dos::close_file(target);
    print_disk_messages();
    return kExitFailure;
  }
  const dos::FileHandle temp = created.value;

  auto buffer = std::make_unique<char[]>(kBlockSize);
  switch (copy_blocks(target, temp, buffer.get())) {
    case CopyOutcome::Complete:
      break;
    case CopyOutcome::ReadFailed:
      abandon(temporaries, temp, target);
      print(kReadError);
      return kExitFailure;
    case CopyOutcome::WriteShort:
      abandon(temporaries, temp, target);
      print_disk_messages();
      return kExitFailure;
  }
  dos::close_file(target);

  switch (replace_target(temporaries, temp, target_path, target_status, buffer.get())) {
    case ReplaceOutcome::Replaced:
      return kExitOk;
    case ReplaceOutcome::NoRoom:
      print_disk_messages();
      return kExitFailure;
    case ReplaceOutcome::Failed:
      print(kReplaceError);
      return kExitFailure;
  }
  return kExitFailure;
}

}  // namespace lopfront
