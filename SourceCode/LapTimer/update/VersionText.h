#pragma once
// The program's own version and the two ways the online updates read version texts.

#include <string>

// The version this program reports to the web service and compares against.
inline constexpr const wchar_t* kProgramVersion = L"3.99.830";

// True when `candidate` sorts after `current` by UTF-16 code units (unsigned), a text that
// begins the other sorting first. Texts are not split into numbers: "3.100.0" is not newer than
// "3.99.830", and an empty text is never newer.
bool versionIsNewer(const std::wstring& candidate, const std::wstring& current);

// major * 100000 + minor * 1000 + patch of "major.minor.patch". One dot: patch 0; no dot: the
// whole text is the minor part. Each part is read as C's text-to-integer reading does (blanks,
// sign, digits up to the first other character; none gives 0). Clamped to the int range.
int versionToNumber(const std::wstring& text);
