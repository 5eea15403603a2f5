#pragma once
// Lap times, split times and their differences as the pages, charts and exports show them,
// and comparisons of measured values as displayed: a value is rounded by writing it with
// "%.02f" or "%.03f" and reading the text back, so results agree digit for digit with what
// the user sees. Numbers are written and read in the C locale whatever the user's locale.

#include "Platform/mfc/CString.h"

// [d ]hh:mm:ss.mmm, leading fields only when needed; meant for values that are not negative.
CString formatLapTime(double seconds);
// The same with "+" or "-" in front; empty for 0 (an equal time shows no difference).
CString formatLapTimeDiff(double seconds);

double diffRounded2(double a, double b);
double diffRounded3(double a, double b);
bool equalRounded2(double a, double b);
bool equalRounded3(double a, double b);
double sumRounded3(double a, double b);
