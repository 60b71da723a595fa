// The commands through their real buttons: what each writes, what it leaves alone, which boxes
// it shows and whether it beeps.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "numerion/Form1.h"

namespace {

using Box = tk::TestSeam::Box;
// Compared whole with the boxes the seam recorded, so message, title and icon must match the
// command's warning character for character.
const Box kWarning{"Si e' verificato un errore. Controllare il valore dei campi.", "Errore!",
                   tk::MsgIcon::Exclamation};

// The order fixes what the indexes of Case::in and Case::out mean: 0 is A, 3 is D.
constexpr const char* kBoxes[] = {"TextA", "TextB", "TextC", "TextD"};
// The escape ends at the u, which is no hex digit; a marker word starting with a to f would be
// swallowed into it.
const std::string kUnchanged = "\x01unchanged";  // marks a box the command must not write

struct Case {
  const char* button;
  std::string in[4];   // texts of A, B, C, D before the click
  std::string out[4];  // texts after it; kUnchanged for boxes left alone
  std::vector<Box> boxes;
  int beeps;
};

// Fills all four boxes, clicks once, then compares every box, the list of message boxes and the
// number of beeps. A fresh form for each case keeps records from one case out of the next.
void Check(const Case& c) {
  SCOPED_TRACE(std::string(c.button) + " A=" + c.in[0] + " B=" + c.in[1] + " C=" + c.in[2]);
  Form1 f;
  tk::TestSeam seam;
  for (int i = 0; i < 4; ++i) f.Window()[kBoxes[i]].SetText(c.in[i]);
  f.Window()[c.button].Click();
  for (int i = 0; i < 4; ++i) {
    // A box marked unchanged is compared with its own input text.
    EXPECT_EQ(f.Window()[kBoxes[i]].Text(), c.out[i] == kUnchanged ? c.in[i] : c.out[i])
        << kBoxes[i];
  }
  EXPECT_EQ(seam.Boxes(), c.boxes);
  EXPECT_EQ(seam.Beeps(), c.beeps);
}

// Defined after kUnchanged on purpose: strings at namespace scope in one file are initialised in
// order of definition, so the copy sees a finished value.
const std::string U = kUnchanged;

TEST(Form1Commands, AdditiveAndBitwiseCommands) {
  // The long sum is 2^128 - 1 plus 1, a carry through all sixteen bytes. Not flips whole bytes, so
  // 5 gives 255 - 5 = 250 and 256, which takes two bytes, gives 65535 - 256 = 65279. 5 - 7 warns
  // in Command2, while Command16 accepts either order.
  const Case cases[] = {
      {"Command1", {"999", "1", "old", "d"}, {U, U, "1000", U}, {}, 1},
      {"Command1", {"0", "", "", "not read"}, {U, U, "0", U}, {}, 1},
      {"Command1",
       {"340282366920938463463374607431768211455", "1", "", ""},
       {U, U, "340282366920938463463374607431768211456", U},
       {},
       1},
      {"Command1", {"1", "2x", "keep", ""}, {U, U, U, U}, {kWarning}, 0},
      {"Command2", {"7", "5", "", ""}, {U, U, U, "2"}, {}, 1},
      {"Command2", {"5", "7", "", "keep"}, {U, U, U, U}, {kWarning}, 0},
      {"Command2", {"007", "7", "", "x"}, {U, U, U, "0"}, {}, 1},
      {"Command9", {"5", "junk", "", ""}, {U, "250", U, U}, {}, 1},
      {"Command9", {"0", "", "", ""}, {U, "255", U, U}, {}, 1},
      {"Command9", {"256", "", "", ""}, {U, "65279", U, U}, {}, 1},
      {"Command9", {"65535", "", "", ""}, {U, "0", U, U}, {}, 1},
      {"Command10", {"12", "10", "", ""}, {U, U, "8", U}, {}, 1},
      {"Command11", {"12", "10", "", ""}, {U, U, "14", U}, {}, 1},
      {"Command12", {"12", "10", "", ""}, {U, U, "6", U}, {}, 1},
      {"Command12", {"65535", "255", "", ""}, {U, U, "65280", U}, {}, 1},
      {"Command16", {"3", "10", "", ""}, {U, U, "7", U}, {}, 1},
      {"Command16", {"10", "3", "", ""}, {U, U, "7", U}, {}, 1},
      {"Command16", {"5", "5", "", ""}, {U, U, "0", U}, {}, 1},
  };
  for (const Case& c : cases) Check(c);
}

TEST(Form1Commands, DivisionWritesQuotientAndRemainder) {
  // A zero or empty divisor must leave both result boxes alone. The long case is 2^100 / 2^50, so
  // the quotient equals the divisor and the remainder is 0.
  const Case cases[] = {
      {"Command4", {"100", "7", "", ""}, {U, U, "14", "2"}, {}, 1},
      {"Command4", {"6", "7", "", ""}, {U, U, "0", "6"}, {}, 1},
      {"Command4", {"100", "0", "keep", "keep"}, {U, U, U, U}, {kWarning}, 0},
      {"Command4", {"100", "", "keep", "keep"}, {U, U, U, U}, {kWarning}, 0},
      {"Command4",
       {"1267650600228229401496703205376", "1125899906842624", "", ""},
       {U, U, "1125899906842624", "0"},
       {},
       1},
  };
  for (const Case& c : cases) Check(c);
}

TEST(Form1Commands, AnInvalidOperandStopsTheCommandBeforeLaterOnesAreRead) {
  const Case cases[] = {
      // Only one warning although B is invalid too: B is never read.
      {"Command1", {"12x", "zz", "keep", ""}, {U, U, U, U}, {kWarning}, 0},
      {"Command16", {"+5", "3", "keep", ""}, {U, U, U, U}, {kWarning}, 0},
      {"Command9", {"5 ", "", "keep", ""}, {U, U, U, U}, {kWarning}, 0},
      // A box the command does not use may hold anything.
      {"Command9", {"1", "", "C is junk", "D too"}, {U, "254", U, U}, {}, 1},
  };
  for (const Case& c : cases) Check(c);
}

TEST(Form1Commands, RandomLiesBetweenZeroAndB) {
  {
    Form1 f;
    tk::TestSeam seam;
    f.Window()["TextA"].SetText("not a number");  // A is not read, only replaced
    f.Window()["TextB"].SetText("0");
    f.Window()["Command15"].Click();
    // With B = 0 the range holds a single value, so the result is certain although the draw is
    // random.
    EXPECT_EQ(f.Window()["TextA"].Text(), "0");
    EXPECT_EQ(seam.Beeps(), 1);
  }
  // The bounds sit on both sides of byte limits: 255 fills one byte, 256 needs two, and 2^64 needs
  // nine.
  for (const char* bound : {"1", "255", "256", "1000", "65536", "18446744073709551616"}) {
    Form1 f;
    tk::TestSeam seam;
    f.Window()["TextB"].SetText(bound);
    BigNum b;
    ASSERT_EQ(BigFromDecimal(bound, b), 0);
    for (int draw = 0; draw < 40; ++draw) {
      f.Window()["Command15"].Click();
      BigNum a;
      // Parsing the text back also proves that the command wrote a valid decimal number.
      ASSERT_EQ(BigFromDecimal(f.Window()["TextA"].Text(), a), 0);
      EXPECT_FALSE(BigGreater(a, b)) << f.Window()["TextA"].Text() << " > " << bound;
    }
    EXPECT_TRUE(seam.Boxes().empty());
    EXPECT_EQ(seam.Beeps(), 40);
  }
}

TEST(Form1Commands, DrawsDifferFromClickToClick) {
  Form1 f;
  tk::TestSeam seam;
  // Sixty nines take 25 bytes, so two equal draws in a row are practically impossible; a small
  // bound would make this test fail by chance.
  f.Window()["TextB"].SetText(std::string(60, '9'));
  std::vector<std::string> draws;
  for (int i = 0; i < 5; ++i) {
    f.Window()["Command15"].Click();
    draws.push_back(f.Window()["TextA"].Text());
  }
  for (int i = 1; i < 5; ++i) EXPECT_NE(draws[i], draws[i - 1]);
}

}  // namespace
