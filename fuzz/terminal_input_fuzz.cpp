// The terminal input decoder on any bytes: the events are well formed, bytes without an Escape
// are one key each, and the events do not depend on how the bytes were split across reads.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dostools/dos/TerminalInput.h"
#include "fuzz/FuzzInput.h"

namespace {

using dos::InputEvent;

bool SameEvent(const InputEvent& a, const InputEvent& b) {
  return a.kind == b.kind && a.key == b.key && a.button == b.button && a.pressed == b.pressed &&
         a.column == b.column && a.row == b.row;
}

void Append(std::vector<InputEvent>& to, const std::vector<InputEvent>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// A control sequence longer than any terminal sends is noise that the decoder drops once it is
// pending that long, so where it ends depends on the reads: the split check leaves such inputs.
bool HasOverlongSequence(std::string_view s) {
  constexpr size_t kLongest = 32;
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] != '\x1b' || s[i + 1] != '[') continue;
    size_t j = i + 2;
    while (j < s.size() && static_cast<unsigned char>(s[j]) >= 0x20 &&
           static_cast<unsigned char>(s[j]) <= 0x3F)
      ++j;
    if (j - i >= kLongest) return true;
  }
  return false;
}

// A press or release report of a plain button, in both forms the decoder reads, built from the
// first bytes of the input: one event with the driver's button (terminal 0 left, 1 middle,
// 2 right; driver 0 left, 1 right, 2 middle) and the reported cell.
void CheckMouseReports(const uint8_t* data) {
  const int code = data[0] % 3;
  const bool pressed = data[0] & 4;
  const int column = 1 + (data[1] | data[2] << 8) % 2000;
  const int row = 1 + (data[3] | data[4] << 8) % 2000;
  const int button = code == 0 ? 0 : code == 1 ? 2 : 1;
  const std::string sgr = "\x1b[<" + std::to_string(code | (data[5] & 0x1C)) + ";" +
                          std::to_string(column) + ";" + std::to_string(row) +
                          (pressed ? "M" : "m");
  // Shift, alt and control (4, 8, 16) ride along in the code without changing the button.
  dos::TerminalInput input;
  const auto events = input.feed(sgr);
  FUZZ_CHECK(events.size() == 1 && events[0].kind == InputEvent::Kind::MouseButton &&
                 events[0].button == button && events[0].pressed == pressed &&
                 events[0].column == column && events[0].row == row,
             "report \\e%s not read as button %d at %d,%d", sgr.c_str() + 1, button, column, row);

  // The older form: each value plus 32 in one byte, releases without a button.
  const int shortColumn = 1 + column % 223, shortRow = 1 + row % 223;
  const std::string x10 = {'\x1b',
                           '[',
                           'M',
                           static_cast<char>(32 + (pressed ? code : 3)),
                           static_cast<char>(32 + shortColumn),
                           static_cast<char>(32 + shortRow)};
  const auto old = dos::TerminalInput().feed(x10);
  FUZZ_CHECK(old.size() == 1 && old[0].kind == InputEvent::Kind::MouseButton &&
                 old[0].button == (pressed ? button : dos::kAllButtons) &&
                 old[0].pressed == pressed && old[0].column == shortColumn &&
                 old[0].row == shortRow,
             "short report %d %d %d not read", pressed ? code : 3, shortColumn, shortRow);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  std::vector<InputEvent> whole;
  {
    dos::TerminalInput input;
    Append(whole, input.feed(bytes));
    Append(whole, input.timeout());
  }

  for (const InputEvent& e : whole) {
    if (e.kind == InputEvent::Kind::MouseButton) {
      FUZZ_CHECK(e.button >= dos::kAllButtons && e.button <= 2, "mouse button %d", e.button);
      FUZZ_CHECK(!(e.button == dos::kAllButtons && e.pressed), "a press of every button");
    } else {
      FUZZ_CHECK(e.kind == InputEvent::Kind::Key, "an event of no kind");
    }
  }

  if (bytes.find('\x1b') == std::string_view::npos) {
    FUZZ_CHECK(whole.size() == size, "%zu events for %zu bytes without an Escape", whole.size(),
               size);
    for (size_t i = 0; i < size; ++i)
      FUZZ_CHECK(
          whole[i].kind == InputEvent::Kind::Key && whole[i].key == dos::key_for_char(data[i]),
          "byte %zu (%02X) is not its key", i, data[i]);
  }

  if (size >= 6) CheckMouseReports(data);
  if (HasOverlongSequence(bytes)) return 0;

  // The same bytes in reads of random lengths, chosen by the input itself.
  uint64_t seed = size;
  for (size_t i = 0; i < size; ++i) seed = seed * 131 + data[i];
  fuzz::Rng rng(seed);
  std::vector<InputEvent> pieces;
  {
    dos::TerminalInput input;
    size_t at = 0;
    while (at < size) {
      const size_t n = 1 + rng.Below(rng.Below(2) ? 4 : 40);
      Append(pieces, input.feed(bytes.substr(at, n)));
      at += n;
    }
    Append(pieces, input.timeout());
  }
  FUZZ_CHECK(pieces.size() == whole.size(), "%zu events in pieces, %zu in one read", pieces.size(),
             whole.size());
  for (size_t i = 0; i < whole.size(); ++i)
    FUZZ_CHECK(SameEvent(pieces[i], whole[i]), "event %zu differs when the bytes come in pieces",
               i);
  return 0;
}
