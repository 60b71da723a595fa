// The Utilità module's window side: the elapsed-time report. Its primality test is a record
// procedure, declared with the others in BigArith.h.
#pragma once

#include <cstdint>
#include <string>

#include "numerion/BigArith.h"

// The system time as eight 16-bit fields, in UTC.
struct SystemTimeStamp {
  uint16_t wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};

SystemTimeStamp GetSystemTime();

// The text of the time report for a run from start to end (milliseconds ignored).
std::string ElapsedMessage(const SystemTimeStamp& start, const SystemTimeStamp& end);

// Shows the time report in a modal information box.
void ElapsedText(const SystemTimeStamp& start, const SystemTimeStamp& end);
