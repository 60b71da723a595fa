/*
 * Builds the header of a mono 16-bit WAV file and puts it in place once the data length is known.
 * rewrite_header takes that length from the file's end, so the samples must already stand after
 * the header's space. It closes the file when done.
 */
#include <cstring>

#include "monofy/monofy.h"

namespace monofy {

namespace {

// Low byte first on any host: 44100 (0xAC44) becomes 44 AC 00 00.
void put32(unsigned char* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

void put16(unsigned char* at, std::uint16_t value) {
  at[0] = static_cast<unsigned char>(value);
  at[1] = static_cast<unsigned char>(value >> 8);
}

}  // namespace

std::array<unsigned char, kHeaderBytes> wav_header(std::uint32_t data_bytes) {
  std::array<unsigned char, kHeaderBytes> h{};
  std::memcpy(&h[0], "RIFF", 4);
  put32(&h[4], 36 + data_bytes);
  std::memcpy(&h[8], "WAVE", 4);
  std::memcpy(&h[12], "fmt ", 4);
  put32(&h[16], 16);     // format chunk size
  put16(&h[20], 1);      // PCM
  put16(&h[22], 1);      // mono
  put32(&h[24], 44100);  // samples per second
  put32(&h[28], 88200);  // bytes per second
  put16(&h[32], 2);      // bytes per frame
  put16(&h[34], 16);     // bits per sample
  std::memcpy(&h[36], "data", 4);
  put32(&h[40], data_bytes);
  return h;
}

void rewrite_header(File& out, Console& console) {
  std::uint64_t end = out.seek_end();
  std::uint64_t data = end > kHeaderBytes ? end - kHeaderBytes : 0;
  // Checked before the cast below, which would silently drop the bits above 32.
  if (data > kMaxDataBytes) throw Failure("\nDati troppo grandi per un file WAV: " + out.name());
  console.say("\nWriting header");
  auto header = wav_header(static_cast<std::uint32_t>(data));
  out.seek(0);
  out.write_all(header.data(), header.size());
  out.close();
}

}  // namespace monofy
