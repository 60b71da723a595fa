/*
 * Builds the calculator window from a constexpr table of controls and runs the compare and
 * hexadecimal commands. The constructor hands the table to form_, then attaches click handlers by
 * control name. A handler first parses its operand boxes through ReadOperand into the form's
 * number records. Only when they all parse does it write a text to TextC and beep; a failed parse
 * shows the warning box and leaves the boxes as they were.
 */
#include "numerion/Form1.h"

#include <string>

#include "numerion_svg.h"

namespace {

using tk::ControlKind;
using tk::ControlSpec;

constexpr int32_t kButtonWidth = 1575, kButtonHeight = 375;
// Two frames side by side end at 3120 + 2895 = 6015, the same right edge as the right button
// column, 4440 + 1575.
constexpr int32_t kFrameWidth = 2895, kFrameHeight = 1455;
constexpr int32_t kLeftColumn = 120, kMiddleColumn = 2280, kRightColumn = 4440;

constexpr ControlSpec Frame(std::string_view name, std::string_view caption, int32_t left,
                            int32_t top) {
  return {ControlKind::Frame, name, caption, left, top, kFrameWidth, kFrameHeight};
}
// Each number box sits at the same place inside its frame.
constexpr ControlSpec Box(std::string_view name, std::string_view frame, int tab,
                          std::string_view label) {
  return {ControlKind::MultiLineTextBox, name, "", 120, 240, 2655, 1095, tab, frame, label};
}
// Buttons take the Tab order in numeric order, after the four boxes.
constexpr ControlSpec Button(std::string_view name, int number, std::string_view caption,
                             int32_t left, int32_t top) {
  // The boxes hold 0 to 3, so Command1 gets 4 and Command18 gets 21, whatever their order in the
  // table.
  return {ControlKind::CommandButton,
          name,
          caption,
          left,
          top,
          kButtonWidth,
          kButtonHeight,
          3 + number};
}

constexpr ControlSpec kControls[] = {
    Frame("Frame1", "A", 120, 120),
    Frame("Frame2", "B", 3120, 120),
    Frame("Frame3", "C", 120, 1680),
    Frame("Frame4", "D", 3120, 1680),
    Box("TextA", "Frame1", 0, "A"),
    Box("TextB", "Frame2", 1, "B"),
    Box("TextC", "Frame3", 2, "C"),
    Box("TextD", "Frame4", 3, "D"),
    Button("Command1", 1, "C = A + B", kLeftColumn, 3240),
    Button("Command2", 2, "D = A - B", kLeftColumn, 3720),
    Button("Command3", 3, "C = A * B", kLeftColumn, 4200),
    Button("Command4", 4, "C = A / B;  D = Mod", kLeftColumn, 4680),
    Button("Command13", 13, "C = Cmp (A, B)", kLeftColumn, 5400),
    Button("Command15", 15, "A = Random [0; B]", kLeftColumn, 5880),
    Button("Command9", 9, "B = Not A", kMiddleColumn, 3240),
    Button("Command10", 10, "C = A And B", kMiddleColumn, 3720),
    Button("Command11", 11, "C = A Or B", kMiddleColumn, 4200),
    Button("Command12", 12, "C = A Xor B", kMiddleColumn, 4680),
    Button("Command14", 14, "C = Hex (A)", kMiddleColumn, 5400),
    Button("Command8", 8, "Test A for primality", kMiddleColumn, 5880),
    Button("Command5", 5, "C = A^B", kRightColumn, 3240),
    Button("Command6", 6, "D = A^B (Mod C)", kRightColumn, 3720),
    Button("Command7", 7, "D= A^(-1)  (Mod C)", kRightColumn, 4200),
    Button("Command16", 16, "C = | A - B |", kRightColumn, 4680),
    Button("Command17", 17, "D = (A - B) Mod C", kRightColumn, 5160),
    Button("Command18", 18, "D = (A / B) Mod C", kRightColumn, 5640),
};

constexpr tk::FormSpec kForm = {
    .caption = "Calcolatrice aritmetica multiprecisione",
    .iconSvg = numerion_svg,
    .border = tk::BorderStyle::FixedSingle,
    .maximizeButton = false,
    .clientWidth = 6120,
    .clientHeight = 6555,
    .controls = kControls,
    .initialFocus = "TextA",
};

}  // namespace

Form1::Form1() : form_(kForm) {
  // The lambda keeps this, so the form must stay at its address while its buttons can still be
  // clicked.
  form_["Command13"].OnClick([this] { Command13_Click(); });
  form_["Command14"].OnClick([this] { Command14_Click(); });
}

void Form1::Errore() {
  tk::MsgBox("Si e' verificato un errore. Controllare il valore dei campi.",
             tk::MsgIcon::Exclamation, "Errore!");
}

// On false the user has already been warned, so the caller only has to return.
bool Form1::ReadOperand(std::string_view box, BigNum& num) {
  if (BigFromDecimal(form_[box].Text(), num) != 0) {
    Errore();
    return false;
  }
  return true;
}

void Form1::Command13_Click() {
  // The || stops at the first bad box, so two bad operands give one warning.
  if (!ReadOperand("TextA", NumA) || !ReadOperand("TextB", NumB)) return;
  // Equality is tested first, so failing both tests leaves only A < B: 5 and 7 are neither equal
  // nor greater.
  const char* verdict = BigEqual(NumA, NumB) ? "A = B" : BigGreater(NumA, NumB) ? "A > B" : "A < B";
  form_["TextC"].SetText(verdict);
  tk::Beep();
}

void Form1::Command14_Click() {
  if (!ReadOperand("TextA", NumA)) return;
  std::string hex;
  ByteStringToHex(BigToByteString(NumA), hex);
  form_["TextC"].SetText(hex);
  tk::Beep();
}
