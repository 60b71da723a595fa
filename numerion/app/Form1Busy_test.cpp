// Commands on long operands through the shown window: the window lives while they run, Esc and
// closing stop them with nothing changed, and when they finish their boxes, results and beeps
// come in the order they always did.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "numerion/app/Form1.h"
#include "toolkit/Busy.h"

namespace {

using Box = tk::TestSeam::Box;
using Clock = std::chrono::steady_clock;
constexpr const char* kBoxes[] = {"TextA", "TextB", "TextC", "TextD"};

// A 20,000-digit odd number: five strong-pseudoprime trials on it take seconds.
const std::string kLongOdd = std::string(19999, '7') + "1";

struct Snapshot {
  std::string text[4];
  BigNum num[4];
};

Snapshot Take(Form1& f) {
  Snapshot s;
  for (int i = 0; i < 4; ++i) s.text[i] = f.Window()[kBoxes[i]].Text();
  s.num[0] = f.NumA, s.num[1] = f.NumB, s.num[2] = f.NumC, s.num[3] = f.NumD;
  return s;
}

void ExpectUnchanged(Form1& f, const Snapshot& before) {
  Snapshot now = Take(f);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(now.text[i], before.text[i]) << kBoxes[i];
    EXPECT_EQ(now.num[i].Size, before.num[i].Size) << kBoxes[i];
    EXPECT_EQ(now.num[i].Digits, before.num[i].Digits) << kBoxes[i];
  }
}

// A window whose records all hold something, as after earlier commands.
void Prepare(Form1& f, const std::string& a, const std::string& b) {
  tk::Form& w = f.Window();
  w["TextA"].SetText("12");
  w["TextB"].SetText("34");
  w["TextC"].SetText("56");
  w["Command17"].Click();  // parses A, B and C, writes D
  w["Command9"].Click();   // writes B
  w["TextA"].SetText(a);
  w["TextB"].SetText(b);
  w["TextC"].SetText("text of C");
  w["TextD"].SetText("text of D");
}

struct LongCommand {
  const char* button;
  std::string a, b;
};

const LongCommand kLong[] = {
    {"Command5", "3", "100000000"},  // a power of 47,712,126 digits
    {"Command8", kLongOdd, ""},      // the primality trials
};

TEST(Form1Busy, EscStopsALongCommandAndNothingChanges) {
  for (const LongCommand& c : kLong) {
    SCOPED_TRACE(c.button);
    Form1 f;
    f.Window().Show();
    Prepare(f, c.a, c.b);
    tk::TestSeam seam;
    const Snapshot before = Take(f);
    bool timerFired = false, busy = false;
    Clock::time_point esc;
    tk::After(50, [&] { timerFired = true; });
    tk::After(300, [&] {
      busy = tk::IsBusy();
      esc = Clock::now();
      tk::PressEscape(f.Window());
    });
    f.Window()[c.button].Click();
    const auto back = Clock::now();
    EXPECT_TRUE(timerFired);  // the event loop ran while the command did
    EXPECT_TRUE(busy);
    EXPECT_FALSE(tk::IsBusy());
    EXPECT_TRUE(seam.Boxes().empty());  // no time report, no warning
    EXPECT_EQ(seam.Beeps(), 0);
    ExpectUnchanged(f, before);
    std::printf("%s: usable again %lld ms after Esc\n", c.button,
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(back - esc).count()));
    // The window takes the next command as usual.
    f.Window()["TextA"].SetText("2");
    f.Window()["TextB"].SetText("10");
    f.Window()["Command5"].Click();
    EXPECT_EQ(f.Window()["TextC"].Text(), "1024");
    EXPECT_EQ(seam.Beeps(), 1);
    f.Window().Close();
  }
}

TEST(Form1Busy, ARunningCommandTakesNoOtherCommandOrEdit) {
  Form1 f;
  f.Window().Show();
  Prepare(f, kLongOdd, "");
  tk::TestSeam seam;
  const Snapshot before = Take(f);
  tk::After(100, [&] {
    tk::ClickWithMouse(f.Window(), "Command1");
    tk::TypeInto(f.Window(), "TextB", "99");
    f.Window()["Command13"].Click();  // even a click made by the program
  });
  tk::After(250, [&] { tk::PressEscape(f.Window()); });
  f.Window()["Command8"].Click();
  EXPECT_TRUE(seam.Boxes().empty());
  EXPECT_EQ(seam.Beeps(), 0);
  ExpectUnchanged(f, before);
}

TEST(Form1Busy, ClosingTheWindowDuringACommandEndsTheRun) {
  for (const LongCommand& c : kLong) {
    SCOPED_TRACE(c.button);
    Form1 f;
    f.Window().Show();
    Prepare(f, c.a, c.b);
    tk::TestSeam seam;
    const Snapshot before = Take(f);
    tk::After(0, [&] { f.Window()[c.button].Click(); });
    tk::After(300, [&] { tk::RequestClose(f.Window()); });
    EXPECT_EQ(tk::RunEventLoop(), 0);  // as the program's loop ends, with its window
    EXPECT_FALSE(f.Window().IsVisible());
    EXPECT_TRUE(seam.Boxes().empty());
    EXPECT_EQ(seam.Beeps(), 0);
    ExpectUnchanged(f, before);
  }
}

// Commands long enough to run under the busy window, finishing: what the user sees, in order.
TEST(Form1Busy, FinishedCommandsShowWhatTheyAlwaysShowedInOrder) {
  const Box kTime{"*", "Tempo Impiegato", tk::MsgIcon::Information};
  const Box kWarning{"Si e' verificato un errore. Controllare il valore dei campi.", "Errore!",
                     tk::MsgIcon::Exclamation};
  const std::string big(150000, '9');
  struct Case {
    const char* button;
    std::string a, b, c;
    std::vector<Box> boxes;
    const char* box;  // the box the result goes to
    int beeps;
  } cases[] = {
      {"Command3", big, big, "", {kTime}, "TextC", 1},
      {"Command5", "7", "500000", "", {kTime}, "TextC", 1},
      {"Command4", big + big, big, "", {}, "TextD", 1},
      {"Command8", kLongOdd.substr(0, 2000), "", "", {kTime}, "TextD", 1},
      {"Command3", big, big + "x", "", {kWarning}, nullptr, 0},
      {"Command1", big, big, "", {}, "TextC", 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.button);
    Form1 f;
    f.Window().Show();
    tk::TestSeam seam;
    tk::Form& w = f.Window();
    w["TextA"].SetText(k.a);
    w["TextB"].SetText(k.b);
    w["TextC"].SetText("old C");
    w["TextD"].SetText("old D");
    bool untouchedAtTimeBox = true;
    seam.OnBox([&](const Box& box) {
      if (box.title != kTime.title) return;
      untouchedAtTimeBox = w["TextC"].Text() == "old C" && w["TextD"].Text() == "old D";
    });
    w[k.button].Click();
    std::vector<Box> seen = seam.Boxes();
    for (Box& box : seen) {
      if (box.title == kTime.title && box.text.starts_with("Tempo impiegato: ")) box.text = "*";
    }
    EXPECT_EQ(seen, k.boxes);
    EXPECT_TRUE(untouchedAtTimeBox);
    EXPECT_EQ(seam.Beeps(), k.beeps);
    if (k.box != nullptr) {
      EXPECT_NE(w[k.box].Text(), std::string(k.box) == "TextC" ? "old C" : "old D");
    } else {
      EXPECT_EQ(w["TextC"].Text(), "old C");
    }
    w.Close();
  }
}

}  // namespace
