#include "numerion/app/Form1.h"

#include <cerrno>
#include <exception>
#include <functional>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "numerion/Utilita.h"
#include "numerion_svg.h"
#include "toolkit/Busy.h"

namespace {

using tk::ControlKind;
using tk::ControlSpec;

constexpr const char* kErroreText = "Si e' verificato un errore. Controllare il valore dei campi.";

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
  tk::MsgBox(kErroreText, tk::MsgIcon::Exclamation, "Errore!");
}

// One command's arithmetic, off the window's thread: it works on its own copies of the records
// it names and notes what the window is to show, in order, for when it has ended.
struct Form1::Job {
  struct Step {
    enum Kind { Box, Text, Beep } kind;
    int box = 0;
    std::string text;
    tk::MsgIcon icon = tk::MsgIcon::None;
    std::string title;
  };

  BigNum num[4];          // A, B, C, D
  bool handBack[4] = {};  // records the command wrote, to replace the window's
  std::string text[4];    // the texts of the boxes it reads, taken before it started
  std::vector<Step> steps;

  BigNum& A() { return num[0]; }
  BigNum& B() { return num[1]; }
  BigNum& C() { return num[2]; }
  BigNum& D() { return num[3]; }

  // Parses the boxes the command reads, in order ('A', 'B', 'C'), stopping with the warning box
  // at the first that fails; the command's own work runs only when all parsed.
  bool ReadOperands(std::initializer_list<char> boxes) {
    for (char box : boxes) {
      const int i = box - 'A';
      handBack[i] = true;
      if (BigFromDecimal(text[i], num[i]) != kStatusSuccess) {
        Errore();
        return false;
      }
    }
    return true;
  }
  void Errore() { Box(kErroreText, tk::MsgIcon::Exclamation, "Errore!"); }
  void Box(std::string message, tk::MsgIcon icon, std::string title) {
    steps.push_back({Step::Box, 0, std::move(message), icon, std::move(title)});
  }
  void Text(char box, std::string value) {
    steps.push_back({Step::Text, box - 'A', std::move(value)});
  }
  void Show(char box) { Text(box, BigToDecimal(num[box - 'A'])); }
  void Beep() { steps.push_back({Step::Beep}); }

  // Runs the arithmetic between two time stamps, then notes the time report whatever its
  // status; memory that cannot be had is a status like any other.
  int32_t Timed(const std::function<int32_t()>& operation) {
    const SystemTimeStamp start = GetSystemTime();
    int32_t status;
    try {
      status = operation();
    } catch (const std::bad_alloc&) {
      status = kStatusNoMemory;
    } catch (const std::length_error&) {
      status = kStatusNoMemory;
    }
    const SystemTimeStamp end = GetSystemTime();
    Box(ElapsedMessage(start, end), tk::MsgIcon::Information, "Tempo Impiegato");
    return status;
  }
};

void Form1::Run(std::initializer_list<char> reads, std::initializer_list<char> writes,
                void (*work)(Job&)) {
  // A click while a command runs is refused, as it would be under a modal box.
  if (running_) return;
  static constexpr const char* kBoxes[] = {"TextA", "TextB", "TextC", "TextD"};
  BigNum* const records[] = {&NumA, &NumB, &NumC, &NumD};
  Job job;
  for (char box : reads) job.text[box - 'A'] = form_[kBoxes[box - 'A']].Text();
  bool stopped = false;
  std::exception_ptr failure;
  tk::BusyEnd end;
  BigClearStop();
  running_ = true;
  try {
    end = tk::RunBusy(
        [&] {
          // The window's records are left alone until the work is over: copies of those the
          // command writes, so a stop leaves them as they were.
          for (char box : writes) {
            job.num[box - 'A'] = *records[box - 'A'];
            job.handBack[box - 'A'] = true;
          }
          try {
            if (job.ReadOperands(reads)) work(job);
          } catch (const BigStopped&) {
            stopped = true;
          }
        },
        [] { BigRequestStop(); });
  } catch (...) {
    failure = std::current_exception();
  }
  running_ = false;
  BigClearStop();
  // Stopped: no box, no report, no beep, and every record and box as before the click.
  if (end.stopAsked || stopped) return;
  for (int i = 0; i < 4; ++i) {
    if (job.handBack[i]) *records[i] = std::move(job.num[i]);
  }
  for (Job::Step& step : job.steps) {
    switch (step.kind) {
      case Job::Step::Box:
        tk::MsgBox(step.text, step.icon, step.title);
        break;
      case Job::Step::Text:
        form_[kBoxes[step.box]].SetText(step.text);
        break;
      case Job::Step::Beep:
        tk::Beep();
        break;
    }
  }
  if (failure) std::rethrow_exception(failure);
}

void Form1::Command1_Click() {
  Run({'A', 'B'}, {'C'}, [](Job& j) {
    BigAdd(j.A(), j.B(), j.C());
    j.Show('C');
    j.Beep();
  });
}

void Form1::Command2_Click() {
  Run({'A', 'B'}, {'D'}, [](Job& j) {
    if (BigSub(j.A(), j.B(), j.D()) != kStatusSuccess) return j.Errore();
    j.Show('D');
    j.Beep();
  });
}

void Form1::Command3_Click() {
  Run({'A', 'B'}, {'C'}, [](Job& j) {
    if (j.Timed([&j] { return BigMul(j.A(), j.B(), j.C()); }) != kStatusSuccess) {
      return j.Errore();
    }
    j.Show('C');
    j.Beep();
  });
}

void Form1::Command4_Click() {
  Run({'A', 'B'}, {'C', 'D'}, [](Job& j) {
    if (BigDivMod(j.A(), j.B(), j.C(), j.D()) != kStatusSuccess) return j.Errore();
    // Both texts are made before either box changes, so a failure writes neither.
    std::string quotient = BigToDecimal(j.C()), remainder = BigToDecimal(j.D());
    j.Text('C', std::move(quotient));
    j.Text('D', std::move(remainder));
    j.Beep();
  });
}

void Form1::Command5_Click() {
  Run({'A', 'B'}, {'C'}, [](Job& j) {
    if (j.Timed([&j] { return BigPow(j.A(), j.B(), j.C()); }) != kStatusSuccess) {
      return j.Errore();
    }
    j.Show('C');
    j.Beep();
  });
}

void Form1::Command6_Click() {
  Run({'A', 'B', 'C'}, {'D'}, [](Job& j) {
    if (BigPowMod(j.A(), j.B(), j.C(), j.D()) != kStatusSuccess) return j.Errore();
    j.Show('D');
    j.Beep();
  });
}

void Form1::Command7_Click() {
  Run({'A', 'C'}, {'D'}, [](Job& j) {
    if (j.Timed([&j] { return BigModInverse(j.A(), j.C(), j.D()); }) != kStatusSuccess) {
      j.Text('D', "ERROR!");
    } else {
      j.Show('D');
    }
    j.Beep();
  });
}

void Form1::Command8_Click() {
  Run({'A'}, {}, [](Job& j) {
    if (j.A().Size < 2) {
      j.Box(
          "Il numero testato e' troppo piccolo per essere processato efficientemente dalla "
          "libreria multiprecisione. Si consiglia di testarne la primalita' per trial division.",
          tk::MsgIcon::Exclamation, "Size warning!");
      return;
    }
    bool prime = false;
    if (j.Timed([&j, &prime] {
          prime = IsProbablePrime(j.A(), 5);
          return kStatusSuccess;
        }) != kStatusSuccess) {
      return j.Errore();
    }
    const char* verdict = prime ? "* PASSED *" : "Not prime.";
    for (char box : {'B', 'C', 'D'}) j.Text(box, verdict);
    j.Beep();
  });
}

void Form1::Command9_Click() {
  Run({'A'}, {'B'}, [](Job& j) {
    j.B() = BigNot(j.A());
    j.Show('B');
    j.Beep();
  });
}

void Form1::Command10_Click() {
  Run({'A', 'B'}, {'C'}, [](Job& j) {
    j.C() = BigAnd(j.A(), j.B());
    j.Show('C');
    j.Beep();
  });
}

void Form1::Command11_Click() {
  Run({'A', 'B'}, {'C'}, [](Job& j) {
    j.C() = BigOr(j.A(), j.B());
    j.Show('C');
    j.Beep();
  });
}

void Form1::Command12_Click() {
  Run({'A', 'B'}, {'C'}, [](Job& j) {
    j.C() = BigXor(j.A(), j.B());
    j.Show('C');
    j.Beep();
  });
}

void Form1::Command13_Click() {
  Run({'A', 'B'}, {}, [](Job& j) {
    const char* verdict = BigEqual(j.A(), j.B())     ? "A = B"
                          : BigGreater(j.A(), j.B()) ? "A > B"
                                                     : "A < B";
    j.Text('C', verdict);
    j.Beep();
  });
}

void Form1::Command14_Click() {
  Run({'A'}, {}, [](Job& j) {
    std::string hex;
    ByteStringToHex(BigToByteString(j.A()), hex);
    j.Text('C', std::move(hex));
    j.Beep();
  });
}

void Form1::Command15_Click() {
  Run({'B'}, {'A'}, [](Job& j) {
    BigAlloc(j.A(), j.B().Size);
    BigRandomFill(j.A());
    // A draw above B loses its lowest byte, which puts it below B.
    if (BigGreater(j.A(), j.B())) BigShiftRightBytes(j.A(), 1);
    j.Show('A');
    j.Beep();
  });
}

void Form1::Command16_Click() {
  Run({'A', 'B'}, {'C'}, [](Job& j) {
    j.C() = BigAbsDiff(j.A(), j.B());
    j.Show('C');
    j.Beep();
  });
}

void Form1::Command17_Click() {
  Run({'A', 'B', 'C'}, {'D'}, [](Job& j) {
    // A zero modulus gets the warning box, as it does for the modular power.
    if (BigSubMod(j.A(), j.B(), j.C(), j.D()) != kStatusSuccess) return j.Errore();
    j.Show('D');
    j.Beep();
  });
}

void Form1::Command18_Click() {
  Run({'A', 'B', 'C'}, {'D'}, [](Job& j) {
    if (BigDivModular(j.A(), j.B(), j.C(), j.D()) != kStatusSuccess) {
      j.Text('D', "ERROR!");
    } else {
      j.Show('D');
    }
    j.Beep();
  });
}
