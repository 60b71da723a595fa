#include "numerion/app/Form1.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

const tk::TestSeam::Box kWarning{"Si e' verificato un errore. Controllare il valore dei campi.",
                                 "Errore!", tk::MsgIcon::Exclamation};

TEST(Form1Layout, WindowMatchesItsDesign) {
  Form1 f;
  tk::Form& w = f.Window();
  EXPECT_EQ(w.Caption(), "Calcolatrice aritmetica multiprecisione");
  EXPECT_TRUE(w.IsFixedSize());
  EXPECT_FALSE(w.HasMaximizeButton());
  EXPECT_TRUE(w.HasIcon());
  EXPECT_EQ(w.ClientPixelRect(), (tk::Rect{0, 0, w.TwipsToPixels(6120), w.TwipsToPixels(6555)}));
}

TEST(Form1Layout, ControlsSitWhereTheDesignPutsThem) {
  struct Row {
    const char* name;
    const char* caption;  // nullptr for boxes
    int32_t left, top, width, height;
    const char* container;
  };
  const Row rows[] = {
      {"Frame1", "A", 120, 120, 2895, 1455, ""},
      {"Frame2", "B", 3120, 120, 2895, 1455, ""},
      {"Frame3", "C", 120, 1680, 2895, 1455, ""},
      {"Frame4", "D", 3120, 1680, 2895, 1455, ""},
      {"TextA", nullptr, 120, 240, 2655, 1095, "Frame1"},
      {"TextB", nullptr, 120, 240, 2655, 1095, "Frame2"},
      {"TextC", nullptr, 120, 240, 2655, 1095, "Frame3"},
      {"TextD", nullptr, 120, 240, 2655, 1095, "Frame4"},
      {"Command1", "C = A + B", 120, 3240, 1575, 375, ""},
      {"Command2", "D = A - B", 120, 3720, 1575, 375, ""},
      {"Command3", "C = A * B", 120, 4200, 1575, 375, ""},
      {"Command4", "C = A / B;  D = Mod", 120, 4680, 1575, 375, ""},
      {"Command13", "C = Cmp (A, B)", 120, 5400, 1575, 375, ""},
      {"Command15", "A = Random [0; B]", 120, 5880, 1575, 375, ""},
      {"Command9", "B = Not A", 2280, 3240, 1575, 375, ""},
      {"Command10", "C = A And B", 2280, 3720, 1575, 375, ""},
      {"Command11", "C = A Or B", 2280, 4200, 1575, 375, ""},
      {"Command12", "C = A Xor B", 2280, 4680, 1575, 375, ""},
      {"Command14", "C = Hex (A)", 2280, 5400, 1575, 375, ""},
      {"Command8", "Test A for primality", 2280, 5880, 1575, 375, ""},
      {"Command5", "C = A^B", 4440, 3240, 1575, 375, ""},
      {"Command6", "D = A^B (Mod C)", 4440, 3720, 1575, 375, ""},
      {"Command7", "D= A^(-1)  (Mod C)", 4440, 4200, 1575, 375, ""},
      {"Command16", "C = | A - B |", 4440, 4680, 1575, 375, ""},
      {"Command17", "D = (A - B) Mod C", 4440, 5160, 1575, 375, ""},
      {"Command18", "D = (A / B) Mod C", 4440, 5640, 1575, 375, ""},
  };
  Form1 f;
  tk::Form& w = f.Window();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const tk::Control& c = w[r.name];
    EXPECT_EQ(c.PixelRect(), (tk::Rect{w.TwipsToPixels(r.left), w.TwipsToPixels(r.top),
                                       w.TwipsToPixels(r.width), w.TwipsToPixels(r.height)}));
    EXPECT_EQ(c.ContainerName(), r.container);
    if (r.caption) {
      EXPECT_EQ(c.Caption(), r.caption);
    } else {
      EXPECT_EQ(c.Text(), "");                    // boxes start empty
      EXPECT_EQ(c.AccessibleName(), r.name + 4);  // "TextA" is named "A"
      EXPECT_EQ(c.Kind(), tk::ControlKind::MultiLineTextBox);
    }
  }
}

TEST(Form1Layout, TabOrderAndInitialFocus) {
  Form1 f;
  f.Window().Show();
  std::vector<std::string> expected = {"TextA", "TextB", "TextC", "TextD"};
  for (int i = 1; i <= 18; ++i) expected.push_back("Command" + std::to_string(i));
  EXPECT_EQ(f.Window().TabOrder(), expected);
  EXPECT_EQ(f.Window().FocusedControl(), "TextA");
  f.Window().Close();
}

// One click of a command on given box texts, and everything the user can observe after it.
struct Outcome {
  std::string a, b, c, d;
  std::vector<tk::TestSeam::Box> boxes;
  int beeps;
};

Outcome Press(Form1& f, const char* button, const std::string& a, const std::string& b,
              const std::string& c = "untouched C", const std::string& d = "untouched D") {
  tk::TestSeam seam;
  tk::Form& w = f.Window();
  w["TextA"].SetText(a);
  w["TextB"].SetText(b);
  w["TextC"].SetText(c);
  w["TextD"].SetText(d);
  w[button].Click();
  return {w["TextA"].Text(), w["TextB"].Text(), w["TextC"].Text(),
          w["TextD"].Text(), seam.Boxes(),      seam.Beeps()};
}

TEST(Form1Commands, CompareWritesTheVerdictIntoC) {
  struct Case {
    std::string a, b;
    std::optional<std::string> verdict;  // nullopt: the warning box, box C unchanged
  } cases[] = {
      {"10", "9", "A > B"},
      {"007", "7", "A = B"},
      {"", "0", "A = B"},
      {"255", "256", "A < B"},
      {"18446744073709551616", "18446744073709551615", "A > B"},
      {"12x", "1", std::nullopt},
      {"5", "1 2", std::nullopt},
      {"5", "7\r\n", std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.a + " vs " + k.b);
    Form1 f;
    Outcome o = Press(f, "Command13", k.a, k.b);
    EXPECT_EQ(o.a, k.a);
    EXPECT_EQ(o.b, k.b);
    EXPECT_EQ(o.d, "untouched D");
    EXPECT_EQ(f.NumC.Size, 0);  // only the text of box C changes
    if (k.verdict) {
      EXPECT_EQ(o.c, *k.verdict);
      EXPECT_TRUE(o.boxes.empty());
      EXPECT_EQ(o.beeps, 1);
    } else {
      EXPECT_EQ(o.c, "untouched C");
      EXPECT_EQ(o.boxes, std::vector<tk::TestSeam::Box>{kWarning});
      EXPECT_EQ(o.beeps, 0);
    }
  }
}

TEST(Form1Commands, CompareStopsAtAnInvalidAWithoutReadingB) {
  Form1 f;
  BigFromDecimal("4242", f.NumB);
  Outcome o = Press(f, "Command13", "12x", "77");
  EXPECT_EQ(o.boxes, std::vector<tk::TestSeam::Box>{kWarning});
  EXPECT_EQ(BigToByteString(f.NumB), "\x10\x92");  // still 4242: B was never parsed
}

TEST(Form1Commands, HexWritesAInHexadecimalIntoC) {
  struct Case {
    std::string a;
    std::optional<std::string> hex;
  } cases[] = {
      {"255", "FF"},
      {"256", "0100"},
      {"", "00"},
      {"65536", "010000"},
      {"18446744073709551616", "010000000000000000"},
      {"0015", "0F"},
      {"-5", std::nullopt},
      {"1e3", std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.a);
    Form1 f;
    // Box B is never read: invalid text there must not stop the command.
    Outcome o = Press(f, "Command14", k.a, "not a number", "old text that gets replaced");
    EXPECT_EQ(o.b, "not a number");
    EXPECT_EQ(f.NumB.Size, 0);
    EXPECT_EQ(f.NumC.Size, 0);
    if (k.hex) {
      EXPECT_EQ(o.c, *k.hex);
      EXPECT_TRUE(o.boxes.empty());
      EXPECT_EQ(o.beeps, 1);
    } else {
      EXPECT_EQ(o.c, "old text that gets replaced");
      EXPECT_EQ(o.boxes, std::vector<tk::TestSeam::Box>{kWarning});
      EXPECT_EQ(o.beeps, 0);
    }
  }
}

TEST(Form1Commands, HexOfALargeNumber) {
  Form1 f;
  // 2^4000 - 1: 500 bytes of FF.
  std::string decimal = "1";
  for (int i = 0; i < 4000; ++i) {  // doubling by hand keeps the oracle independent
    int carry = 0;
    for (auto it = decimal.rbegin(); it != decimal.rend(); ++it) {
      int d = (*it - '0') * 2 + carry;
      *it = static_cast<char>('0' + d % 10);
      carry = d / 10;
    }
    if (carry) decimal.insert(decimal.begin(), static_cast<char>('0' + carry));
  }
  decimal.back() = static_cast<char>(decimal.back() - 1);  // 2^4000 ends in 6, never 0
  Outcome o = Press(f, "Command14", decimal, "");
  EXPECT_EQ(o.c, std::string(1000, 'F'));
}

}  // namespace
