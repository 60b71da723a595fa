/*
 * Reads the UTC clock and turns two time stamps into an Italian sentence giving the time between
 * them. Both stamps become seconds since 1970, and their difference is split into days, hours,
 * minutes and seconds. The size of the whole difference decides which units appear.
 */
#include <ctime>
#include <string>

#include "numerion/Utilita.h"

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count as months 10 and 11 of the year before, which puts the leap day
  // last.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01, era is 4 and doe is 135080, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

int64_t SecondsOf(const SystemTimeStamp& t) {
  return DaysFromCivil(t.wYear, t.wMonth, t.wDay) * 86400 + t.wHour * 3600 + t.wMinute * 60 +
         t.wSecond;
}

std::string N(int32_t v) {
  return (v >= 0 ? " " : "") + std::to_string(v);
}

}  // namespace

SystemTimeStamp GetSystemTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm utc{};
  gmtime_r(&now.tv_sec, &utc);
  return {static_cast<uint16_t>(utc.tm_year + 1900), static_cast<uint16_t>(utc.tm_mon + 1),
          static_cast<uint16_t>(utc.tm_wday),        static_cast<uint16_t>(utc.tm_mday),
          static_cast<uint16_t>(utc.tm_hour),        static_cast<uint16_t>(utc.tm_min),
          static_cast<uint16_t>(utc.tm_sec),         static_cast<uint16_t>(now.tv_nsec / 1000000)};
}

std::string ElapsedMessage(const SystemTimeStamp& start, const SystemTimeStamp& end) {
  // The whole date enters the difference, so runs across a month or year end stay right.
  const int32_t total = static_cast<int32_t>(SecondsOf(end) - SecondsOf(start));
  // Division and remainder keep the sign, so a total of -5 reaches seconds as -5.
  int32_t r = total % 31536000;
  const int32_t days = r / 86400;
  r %= 86400;
  const int32_t hours = r / 3600;
  r %= 3600;
  const int32_t minutes = r / 60;
  const int32_t seconds = r % 60;

  auto word = [](int32_t v, const char* one, const char* many) { return v == 1 ? one : many; };
  std::string text = "Tempo impiegato: ";
  // Testing total, not each unit, keeps inner zeros: 86400 gives 1 giorno, 0 ore, 0 minuti.
  if (total >= 86400) text += N(days) + word(days, " giorno,", " giorni,");
  if (total >= 3600) text += N(hours) + word(hours, " ora,", " ore,");
  if (total >= 60) text += N(minutes) + word(minutes, " minuto e ", " minuti e ");
  text += N(seconds) + word(seconds, " secondo.", " secondi.");
  return text;
}
