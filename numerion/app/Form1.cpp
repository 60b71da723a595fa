#include "numerion/app/Form1.h"

#include <cerrno>
#include <functional>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "numerion/Utilita.h"
#include "numerion_svg.h"

namespace {

using tk::ControlKind;
using tk::ControlSpec;

constexpr int32_t kButtonWidth = 1575, kButtonHeight = 375;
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
  const std::pair<const char*, void (Form1::*)()> handlers[] = {
      {"Command1", &Form1::Command1_Click},   {"Command2", &Form1::Command2_Click},
      {"Command3", &Form1::Command3_Click},   {"Command4", &Form1::Command4_Click},
      {"Command5", &Form1::Command5_Click},   {"Command6", &Form1::Command6_Click},
      {"Command7", &Form1::Command7_Click},   {"Command8", &Form1::Command8_Click},
      {"Command9", &Form1::Command9_Click},   {"Command10", &Form1::Command10_Click},
      {"Command11", &Form1::Command11_Click}, {"Command12", &Form1::Command12_Click},
      {"Command13", &Form1::Command13_Click}, {"Command14", &Form1::Command14_Click},
      {"Command15", &Form1::Command15_Click}, {"Command16", &Form1::Command16_Click},
      {"Command17", &Form1::Command17_Click}, {"Command18", &Form1::Command18_Click},
  };
  for (const auto& [name, handler] : handlers) {
    form_[name].OnClick([this, handler = handler] { Guarded(handler); });
  }
}

// Memory that cannot be had must not end the program: the command reports it and stops,
// having written nothing.
void Form1::Guarded(void (Form1::*handler)()) {
  try {
    (this->*handler)();
  } catch (const std::bad_alloc&) {
    Errore();
  } catch (const std::length_error&) {
    Errore();
  }
}

void Form1::Errore() {
  tk::MsgBox("Si e' verificato un errore. Controllare il valore dei campi.",
             tk::MsgIcon::Exclamation, "Errore!");
}

bool Form1::ReadOperand(std::string_view box, BigNum& num) {
  if (BigFromDecimal(form_[box].Text(), num) != kStatusSuccess) {
    Errore();
    return false;
  }
  return true;
}

bool Form1::ReadOperands(std::initializer_list<char> boxes) {
  for (char box : boxes) {
    bool ok = box == 'A'   ? ReadOperand("TextA", NumA)
              : box == 'B' ? ReadOperand("TextB", NumB)
                           : ReadOperand("TextC", NumC);
    if (!ok) return false;
  }
  return true;
}

void Form1::Show(std::string_view box, BigNum& num) {
  form_[box].SetText(BigToDecimal(num));
}

void Form1::Command1_Click() {
  if (!ReadOperands({'A', 'B'})) return;
  BigAdd(NumA, NumB, NumC);
  Show("TextC", NumC);
  tk::Beep();
}

void Form1::Command2_Click() {
  if (!ReadOperands({'A', 'B'})) return;
  if (BigSub(NumA, NumB, NumD) != kStatusSuccess) return Errore();
  Show("TextD", NumD);
  tk::Beep();
}

int32_t Form1::Timed(const std::function<int32_t()>& operation) {
  SystemTimeStamp start = GetSystemTime();
  int32_t status;
  try {
    status = operation();
  } catch (const std::bad_alloc&) {
    status = kStatusNoMemory;
  } catch (const std::length_error&) {
    status = kStatusNoMemory;
  }
  SystemTimeStamp end = GetSystemTime();
  ElapsedText(start, end);
  return status;
}

void Form1::Command3_Click() {
  if (!ReadOperands({'A', 'B'})) return;
  if (Timed([this] { return BigMul(NumA, NumB, NumC); }) != kStatusSuccess) return Errore();
  Show("TextC", NumC);
  tk::Beep();
}

void Form1::Command4_Click() {
  if (!ReadOperands({'A', 'B'})) return;
  if (BigDivMod(NumA, NumB, NumC, NumD) != kStatusSuccess) return Errore();
  // Both texts are made before either box changes, so a failure writes neither.
  std::string quotient = BigToDecimal(NumC), remainder = BigToDecimal(NumD);
  form_["TextC"].SetText(quotient);
  form_["TextD"].SetText(remainder);
  tk::Beep();
}

void Form1::Command5_Click() {
  if (!ReadOperands({'A', 'B'})) return;
  if (Timed([this] { return BigPow(NumA, NumB, NumC); }) != kStatusSuccess) return Errore();
  Show("TextC", NumC);
  tk::Beep();
}

void Form1::Command6_Click() {
  if (!ReadOperands({'A', 'B', 'C'})) return;
  if (BigPowMod(NumA, NumB, NumC, NumD) != kStatusSuccess) return Errore();
  Show("TextD", NumD);
  tk::Beep();
}

void Form1::Command7_Click() {
  if (!ReadOperands({'A', 'C'})) return;
  if (Timed([this] { return BigModInverse(NumA, NumC, NumD); }) != kStatusSuccess) {
    form_["TextD"].SetText("ERROR!");
  } else {
    Show("TextD", NumD);
  }
  tk::Beep();
}

void Form1::Command8_Click() {
  if (!ReadOperands({'A'})) return;
  if (NumA.Size < 2) {
    tk::MsgBox(
        "Il numero testato e' troppo piccolo per essere processato efficientemente dalla libreria "
        "multiprecisione. Si consiglia di testarne la primalita' per trial division.",
        tk::MsgIcon::Exclamation, "Size warning!");
    return;
  }
  bool prime = false;
  if (Timed([this, &prime] {
        prime = IsProbablePrime(NumA, 5);
        return kStatusSuccess;
      }) != kStatusSuccess) {
    return Errore();
  }
  const char* verdict = prime ? "* PASSED *" : "Not prime.";
  for (const char* box : {"TextB", "TextC", "TextD"}) form_[box].SetText(verdict);
  tk::Beep();
}

void Form1::Command9_Click() {
  if (!ReadOperands({'A'})) return;
  NumB = BigNot(NumA);
  Show("TextB", NumB);
  tk::Beep();
}

void Form1::Command10_Click() {
  if (!ReadOperands({'A', 'B'})) return;
  NumC = BigAnd(NumA, NumB);
  Show("TextC", NumC);
  tk::Beep();
}

void Form1::Command11_Click() {
  if (!ReadOperands({'A', 'B'})) return;
  NumC = BigOr(NumA, NumB);
  Show("TextC", NumC);
  tk::Beep();
}

void Form1::Command12_Click() {
  if (!ReadOperands({'A', 'B'})) return;
  NumC = BigXor(NumA, NumB);
  Show("TextC", NumC);
  tk::Beep();
}

void Form1::Command13_Click() {
  if (!ReadOperands({'A', 'B'})) return;
  const char* verdict = BigEqual(NumA, NumB) ? "A = B" : BigGreater(NumA, NumB) ? "A > B" : "A < B";
  form_["TextC"].SetText(verdict);
  tk::Beep();
}

void Form1::Command14_Click() {
  if (!ReadOperands({'A'})) return;
  std::string hex;
  ByteStringToHex(BigToByteString(NumA), hex);
  form_["TextC"].SetText(hex);
  tk::Beep();
}

void Form1::Command15_Click() {
  if (!ReadOperands({'B'})) return;
  BigAlloc(NumA, NumB.Size);
  BigRandomFill(NumA);
  // A draw above B loses its lowest byte, which puts it below B.
  if (BigGreater(NumA, NumB)) BigShiftRightBytes(NumA, 1);
  Show("TextA", NumA);
  tk::Beep();
}

void Form1::Command16_Click() {
  if (!ReadOperands({'A', 'B'})) return;
  NumC = BigAbsDiff(NumA, NumB);
  Show("TextC", NumC);
  tk::Beep();
}

void Form1::Command17_Click() {
  if (!ReadOperands({'A', 'B', 'C'})) return;
  // A zero modulus gets the warning box, as it does for the modular power.
  if (BigSubMod(NumA, NumB, NumC, NumD) != kStatusSuccess) return Errore();
  Show("TextD", NumD);
  tk::Beep();
}

void Form1::Command18_Click() {
  if (!ReadOperands({'A', 'B', 'C'})) return;
  if (BigDivModular(NumA, NumB, NumC, NumD) != kStatusSuccess) {
    form_["TextD"].SetText("ERROR!");
  } else {
    Show("TextD", NumD);
  }
  tk::Beep();
}
