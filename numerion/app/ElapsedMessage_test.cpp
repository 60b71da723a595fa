/*
 * Checks the wording and arithmetic of the elapsed-time report, and that the live clock yields
 * plausible fields. The report cases build two stamps with At or After and compare the whole
 * sentence, so spacing, singular forms and the choice of units are tested together. Only the clock
 * test depends on the moment of the run, so it checks ranges instead of exact values.
 */
#include <gtest/gtest.h>

#include "numerion/Utilita.h"

namespace {

SystemTimeStamp At(uint16_t year, uint16_t month, uint16_t day, uint16_t h, uint16_t m, uint16_t s,
                   uint16_t ms = 0) {
  // The weekday can stay 0 because the report does not use it.
  return {year, month, 0, day, h, m, s, ms};
}

// The same run measured from midnight of 2026-03-10.
SystemTimeStamp After(int32_t seconds) {
  // Whole days go straight into the day field, so seconds must stay below 22 * 86400 to remain
  // within March.
  return At(2026, 3, static_cast<uint16_t>(10 + seconds / 86400),
            static_cast<uint16_t>(seconds % 86400 / 3600),
            static_cast<uint16_t>(seconds % 3600 / 60), static_cast<uint16_t>(seconds % 60));
}

TEST(ElapsedMessage, WordsAndFormsChosenByTheTotal) {
  // The cases sit on each side of a unit's threshold: 59 shows seconds alone, 60 brings in the
  // minutes, and the seconds then stay even at 0.
  struct Case {
    int32_t seconds;
    const char* text;
  } cases[] = {
      {0, "Tempo impiegato:  0 secondi."},
      {1, "Tempo impiegato:  1 secondo."},
      {59, "Tempo impiegato:  59 secondi."},
      {60, "Tempo impiegato:  1 minuto e  0 secondi."},
      {61, "Tempo impiegato:  1 minuto e  1 secondo."},
      {3599, "Tempo impiegato:  59 minuti e  59 secondi."},
      {3600, "Tempo impiegato:  1 ora, 0 minuti e  0 secondi."},
      {7322, "Tempo impiegato:  2 ore, 2 minuti e  2 secondi."},
      {86400, "Tempo impiegato:  1 giorno, 0 ore, 0 minuti e  0 secondi."},
      {90061, "Tempo impiegato:  1 giorno, 1 ora, 1 minuto e  1 secondo."},
      {2 * 86400 + 5 * 3600 + 61, "Tempo impiegato:  2 giorni, 5 ore, 1 minuto e  1 secondo."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ElapsedMessage(After(0), After(c.seconds)), c.text) << c.seconds;
  }
}

TEST(ElapsedMessage, RunsAcrossDayMonthAndYearBoundaries) {
  struct Case {
    SystemTimeStamp start, end;
    const char* text;
  } cases[] = {
      {At(2026, 5, 7, 23, 59, 59), At(2026, 5, 8, 0, 0, 1), "Tempo impiegato:  2 secondi."},
      {At(2026, 5, 7, 9, 0, 0), At(2026, 5, 7, 19, 30, 0),
       "Tempo impiegato:  10 ore, 30 minuti e  0 secondi."},
      {At(2026, 1, 31, 23, 59, 58), At(2026, 2, 1, 0, 0, 3), "Tempo impiegato:  5 secondi."},
      {At(2024, 2, 28, 12, 0, 0), At(2024, 3, 1, 12, 0, 0),  // leap day in between
       "Tempo impiegato:  2 giorni, 0 ore, 0 minuti e  0 secondi."},
      {At(2026, 12, 31, 23, 0, 0), At(2027, 1, 1, 1, 0, 0),
       "Tempo impiegato:  2 ore, 0 minuti e  0 secondi."},
      // A year and a day wraps at 365 days, as the report always did.
      {At(2025, 3, 1, 0, 0, 0), At(2026, 3, 2, 0, 0, 0),
       "Tempo impiegato:  1 giorno, 0 ore, 0 minuti e  0 secondi."},
  };
  for (const Case& c : cases) EXPECT_EQ(ElapsedMessage(c.start, c.end), c.text);
}

TEST(ElapsedMessage, MillisecondsAreIgnored) {
  // Only the second fields count: 5 ms across a tick reads as 1 second, while 900 ms within one
  // second reads as 0.
  EXPECT_EQ(ElapsedMessage(At(2026, 5, 7, 10, 0, 0, 998), At(2026, 5, 7, 10, 0, 1, 3)),
            "Tempo impiegato:  1 secondo.");
  EXPECT_EQ(ElapsedMessage(At(2026, 5, 7, 10, 0, 0, 50), At(2026, 5, 7, 10, 0, 0, 950)),
            "Tempo impiegato:  0 secondi.");
}

TEST(ElapsedMessage, AClockThatWentBackShowsNegativeSeconds) {
  // The minus sign takes the place of the leading space, so a single blank follows the colon.
  EXPECT_EQ(ElapsedMessage(At(2026, 5, 7, 10, 0, 5), At(2026, 5, 7, 10, 0, 0)),
            "Tempo impiegato: -5 secondi.");
}

TEST(GetSystemTime, FieldsAreInRange) {
  SystemTimeStamp t = GetSystemTime();
  EXPECT_GE(t.wYear, 2024);
  EXPECT_GE(t.wMonth, 1);
  EXPECT_LE(t.wMonth, 12);
  EXPECT_LE(t.wDayOfWeek, 6);
  EXPECT_GE(t.wDay, 1);
  EXPECT_LE(t.wDay, 31);
  EXPECT_LE(t.wHour, 23);
  EXPECT_LE(t.wMinute, 59);
  // 60 leaves room for a leap second, which the tm structure allows.
  EXPECT_LE(t.wSecond, 60);
  EXPECT_LE(t.wMilliseconds, 999);
}

}  // namespace
