#pragma once
// A calendar date written in digits in the order a display language writes its dates: its short
// date (ICU, by the language's Windows id, as the About box writes its date) with a four-digit
// year and two-digit months and days: "14.11.2023" in German, "2023/11/14" in Japanese,
// "11/14/2023" in US English. A typed date is read back in the same order, its fields in as many
// digits as typed ("3.2.24" in German is 3 February 2024).

#include "Platform/WinTypes.h"
#include "Platform/mfc/CString.h"

// The date in the language's order; empty for a date that is no calendar date.
CString dateInLanguage(int year, int month, int day, WORD language);

// A date written in the language's order read back; false (the out values left alone) for a
// text that is not a whole date in that order.
bool parseDateInLanguage(const CString& text, WORD language, int& year, int& month, int& day);
