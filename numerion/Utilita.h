// The Utilità module: the elapsed-time report and the primality test.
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

// True when n passed `trials` strong-pseudoprime trials with random bases (a probable prime);
// false when a trial proved n composite, or when trials <= 0.
bool IsProbablePrime(const BigNum& n, int32_t trials);
