#pragma once
// The car-weight field's input rule: only digits and one decimal point may be typed at its end,
// and a leading point gets a 0 in front.

#include "Platform/mfc/CString.h"

// The text after the last typed character was checked: "12a" -> "12", ".5" -> "0.5",
// "1.2." -> "1.2". Only the last character is looked at.
CString filterWeightText(const CString& text);

// A weight as typed: the leading number of the text, 0 without one. False, with weight left
// alone, for anything but a finite number from 0 up to the largest whole kilogram an int holds
// (negative, "inf", "nan", too large), which is refused.
bool parseWeight(const CString& text, double& weight);
