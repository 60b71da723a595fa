// The commands through their real buttons: what each writes, what it leaves alone, which boxes
// it shows and whether it beeps.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstring>

#include <optional>
#include <string>
#include <vector>

#include "numerion/app/Form1.h"

namespace {

using Box = tk::TestSeam::Box;
const Box kWarning{"Si e' verificato un errore. Controllare il valore dei campi.", "Errore!",
                   tk::MsgIcon::Exclamation};

constexpr const char* kBoxes[] = {"TextA", "TextB", "TextC", "TextD"};
const std::string kUnchanged = "\x01unchanged";  // marks a box the command must not write

struct Case {
  const char* button;
  std::string in[4];   // texts of A, B, C, D before the click
  std::string out[4];  // texts after it; kUnchanged for boxes left alone
  std::vector<Box> boxes;
  int beeps;
};

// Stands for the time report, whose text depends on the clock.
const Box kTime{"*", "Tempo Impiegato", tk::MsgIcon::Information};

void Check(const Case& c) {
  SCOPED_TRACE(std::string(c.button) + " A=" + c.in[0] + " B=" + c.in[1] + " C=" + c.in[2]);
  Form1 f;
  tk::TestSeam seam;
  for (int i = 0; i < 4; ++i) f.Window()[kBoxes[i]].SetText(c.in[i]);
  // While the time report is up, no box may have been written yet.
  seam.OnBox([&](const Box& box) {
    if (box.title != kTime.title) return;
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(f.Window()[kBoxes[i]].Text(), c.in[i]) << "at the time box";
  });
  f.Window()[c.button].Click();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(f.Window()[kBoxes[i]].Text(), c.out[i] == kUnchanged ? c.in[i] : c.out[i])
        << kBoxes[i];
  }
  std::vector<Box> seen = seam.Boxes();
  for (Box& box : seen) {
    if (box.title == kTime.title && box.icon == kTime.icon &&
        box.text.starts_with("Tempo impiegato: ")) {
      box.text = "*";
    }
  }
  EXPECT_EQ(seen, c.boxes);
  EXPECT_EQ(seam.Beeps(), c.beeps);
}

const std::string U = kUnchanged;

TEST(Form1Commands, AdditiveAndBitwiseCommands) {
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

TEST(Form1Commands, TimedCommandsReportTheTimeBeforeTheResult) {
  const Case cases[] = {
      {"Command3", {"0", "12345", "", ""}, {U, U, "0", U}, {kTime}, 1},
      {"Command3", {"255", "255", "", ""}, {U, U, "65025", U}, {kTime}, 1},
      {"Command3",
       {"18446744073709551615", "18446744073709551615", "", ""},
       {U, U, "340282366920938463426481119284349108225", U},
       {kTime},
       1},
      {"Command3", {"3", "x", "keep", ""}, {U, U, U, U}, {kWarning}, 0},
      {"Command5", {"2", "100", "", ""}, {U, U, "1267650600228229401496703205376", U}, {kTime}, 1},
      {"Command5", {"0", "0", "", ""}, {U, U, "1", U}, {kTime}, 1},
      {"Command5", {"0", "5", "", ""}, {U, U, "0", U}, {kTime}, 1},
      // A result no memory can hold: the time report, then the warning, nothing written.
      {"Command5", {"2", "1000000000000000", "keep", ""}, {U, U, U, U}, {kTime, kWarning}, 0},
      {"Command7", {"3", "junk in B", "11", ""}, {U, U, U, "4"}, {kTime}, 1},
      {"Command7", {"4", "", "8", "old"}, {U, U, U, "ERROR!"}, {kTime}, 1},
      {"Command7", {"5", "", "0", "old"}, {U, U, U, "ERROR!"}, {kTime}, 1},
      {"Command7", {"5", "", "x", "old"}, {U, U, U, U}, {kWarning}, 0},
  };
  for (const Case& c : cases) Check(c);
}

TEST(Form1Commands, PrimalityTest) {
  const Box sizeWarning{
      "Il numero testato e' troppo piccolo per essere processato efficientemente dalla libreria "
      "multiprecisione. Si consiglia di testarne la primalita' per trial division.",
      "Size warning!", tk::MsgIcon::Exclamation};
  const std::string passed = "* PASSED *", composite = "Not prime.";
  const Case cases[] = {
      {"Command8", {"255", "b", "c", "d"}, {U, U, U, U}, {sizeWarning}, 0},
      {"Command8", {"0", "b", "c", "d"}, {U, U, U, U}, {sizeWarning}, 0},
      {"Command8", {"", "b", "c", "d"}, {U, U, U, U}, {sizeWarning}, 0},
      {"Command8", {"00255", "b", "c", "d"}, {U, U, U, U}, {sizeWarning}, 0},
      {"Command8", {"65633", "b", "c", "d"}, {U, passed, passed, passed}, {kTime}, 1},
      {"Command8", {"257", "b", "c", "d"}, {U, passed, passed, passed}, {kTime}, 1},
      {"Command8", {"1000001", "b", "c", "d"}, {U, composite, composite, composite}, {kTime}, 1},
      {"Command8", {"561", "b", "c", "d"}, {U, composite, composite, composite}, {kTime}, 1},
      {"Command8", {"2305843009213693951", "", "", ""}, {U, passed, passed, passed}, {kTime}, 1},
      {"Command8", {"25a", "b", "c", "d"}, {U, U, U, U}, {kWarning}, 0},
  };
  for (const Case& c : cases) Check(c);
}

TEST(Form1Commands, ModularCommands) {
  const Case cases[] = {
      {"Command6", {"4", "13", "497", ""}, {U, U, U, "445"}, {}, 1},
      {"Command6", {"2", "1000", "1000000007", ""}, {U, U, U, "688423210"}, {}, 1},
      {"Command6", {"4", "13", "0", "keep"}, {U, U, U, U}, {kWarning}, 0},
      {"Command6", {"4", "13", "", "keep"}, {U, U, U, U}, {kWarning}, 0},
      {"Command6", {"4", "x", "7", "keep"}, {U, U, U, U}, {kWarning}, 0},
      {"Command17", {"3", "10", "4", ""}, {U, U, U, "1"}, {}, 1},
      {"Command17", {"9", "9", "5", ""}, {U, U, U, "0"}, {}, 1},
      {"Command17", {"3", "10", "0", "keep"}, {U, U, U, U}, {kWarning}, 0},
      {"Command18", {"3", "4", "7", ""}, {U, U, U, "6"}, {}, 1},
      {"Command18", {"1", "6", "9", "old"}, {U, U, U, "ERROR!"}, {}, 1},
      {"Command18", {"1", "6", "0", "old"}, {U, U, U, "ERROR!"}, {}, 1},
      {"Command18", {"1", "6", "9z", "old"}, {U, U, U, U}, {kWarning}, 0},
  };
  for (const Case& c : cases) Check(c);
}

TEST(Form1Commands, LargePowerEndToEnd) {
  Form1 f;
  tk::TestSeam seam;
  f.Window()["TextA"].SetText("2");
  f.Window()["TextB"].SetText("100000");
  f.Window()["Command5"].Click();
  mpz_t expected;
  mpz_init(expected);
  mpz_ui_pow_ui(expected, 2, 100000);
  std::string digits(mpz_sizeinbase(expected, 10) + 2, '\0');
  mpz_get_str(digits.data(), 10, expected);
  digits.resize(std::strlen(digits.c_str()));
  mpz_clear(expected);
  EXPECT_EQ(digits.size(), 30103u);
  EXPECT_EQ(f.Window()["TextC"].Text(), digits);
  EXPECT_EQ(seam.Beeps(), 1);
}

TEST(Form1Commands, RandomLiesBetweenZeroAndB) {
  {
    Form1 f;
    tk::TestSeam seam;
    f.Window()["TextA"].SetText("not a number");  // A is not read, only replaced
    f.Window()["TextB"].SetText("0");
    f.Window()["Command15"].Click();
    EXPECT_EQ(f.Window()["TextA"].Text(), "0");
    EXPECT_EQ(seam.Beeps(), 1);
  }
  for (const char* bound : {"1", "255", "256", "1000", "65536", "18446744073709551616"}) {
    Form1 f;
    tk::TestSeam seam;
    f.Window()["TextB"].SetText(bound);
    BigNum b;
    ASSERT_EQ(BigFromDecimal(bound, b), 0);
    for (int draw = 0; draw < 40; ++draw) {
      f.Window()["Command15"].Click();
      BigNum a;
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
  f.Window()["TextB"].SetText(std::string(60, '9'));
  std::vector<std::string> draws;
  for (int i = 0; i < 5; ++i) {
    f.Window()["Command15"].Click();
    draws.push_back(f.Window()["TextA"].Text());
  }
  for (int i = 1; i < 5; ++i) EXPECT_NE(draws[i], draws[i - 1]);
}

}  // namespace
