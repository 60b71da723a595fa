#include <algorithm>
#include <cstring>
#include <vector>

#include "monofy/monofy.h"

namespace monofy {

namespace {

// Keeps the first `Keep` bytes of every `Group` bytes. A short tail keeps only the whole
// 2-byte samples that fall in the kept part: the copy stops at the first incomplete sample.
template <std::size_t Group, std::size_t Keep>
std::size_t keep_leading(const unsigned char* in, std::size_t size, unsigned char* out) {
  const std::size_t groups = size / Group;
  for (std::size_t i = 0; i < groups; ++i) std::memcpy(out + i * Keep, in + i * Group, Keep);
  std::size_t tail = std::min((size % Group) & ~std::size_t{1}, Keep);
  std::memcpy(out + groups * Keep, in + groups * Group, tail);
  return groups * Keep + tail;
}

template <std::size_t Group, std::size_t Keep>
void copy_from(std::uint64_t start, File& in, File& out, std::uint64_t max_data) {
  static_assert(kChunkBytes % Group == 0);
  in.seek(start);
  std::vector<unsigned char> chunk(kChunkBytes);
  std::vector<unsigned char> kept(kChunkBytes / Group * Keep);
  std::uint64_t written = 0;
  for (;;) {
    std::size_t got = in.read_full(chunk.data(), chunk.size());
    std::size_t n = keep_leading<Group, Keep>(chunk.data(), got, kept.data());
    written += n;
    // Endless inputs such as devices would otherwise fill the disk before the header refuses.
    if (written > max_data) throw Failure("\nDati troppo grandi per un file WAV: " + in.name());
    out.write_all(kept.data(), n);
    if (got < chunk.size()) break;
  }
  in.close();
}

}  // namespace

std::uint64_t mono_data_bytes(Mode mode, std::uint64_t input_bytes) {
  std::uint64_t samples = input_bytes > kHeaderBytes ? (input_bytes - kHeaderBytes) / 2 : 0;
  std::uint64_t kept = 0;
  switch (mode) {
    case Mode::mix:
      kept = samples / 4 * 2 + std::min<std::uint64_t>(samples % 4, 2);
      break;
    case Mode::right:
      kept = (samples + 1) / 2;
      break;
    case Mode::left:
      kept = samples / 2;
      break;
  }
  return kept * 2;
}

// Both samples of frames 0, 2, 4, ...: the first 4 bytes of every 8.
void copy_mix(File& in, File& out, std::uint64_t max_data) {
  copy_from<8, 2 * 2>(kHeaderBytes, in, out, max_data);
}

// One sample per frame; "left" starts on the second sample of the first frame.
void copy_channel(std::string_view word, File& in, File& out, Console& console,
                  std::uint64_t max_data) {
  console.say("\nRicopia");
  copy_from<4, 2>(word == "right" ? kHeaderBytes : kHeaderBytes + 2, in, out, max_data);
}

}  // namespace monofy
