#pragma once
// The five names of the session tree's circuit groups: 0 the analysis node (all circuit
// sessions), 1 to 4 the categories that hold race types 2, 1, 0 and 3. They live in one line of
// <workspace>/sessions/category_name.txt, each name followed by a comma; an empty name stands for
// its default.

#include "Platform/mfc/CString.h"

#include <vector>

constexpr int kCategoryNameCount = 5;

// The line of a file whose names were never set.
extern const wchar_t* const kCategoryNamesUnset;

CString categoryNameFilePath();
// "Data Analysis" for 0, "Category 1" to "Category 4" for 1 to 4 (display language).
CString defaultCategoryName(int index);
// Always five names: the file is created with the unset line when missing; fields the line lacks
// (a file edited by hand) take their defaults. Null: nothing happens.
void loadCategoryNames(std::vector<CString>* names);
// The file's first line; false when it cannot be read.
bool readCategoryNameLine(CString& line);
// Writes the five names (leading white space dropped) as a new UTF-16LE file. False when a name
// holds a comma (it would move the later names) or the file cannot be written.
bool saveCategoryNames(const std::vector<CString>& names);
// The group a race type is shown under: 0 -> category 3, 1 -> 2, 2 -> 1, 3 -> 4; -1 otherwise.
int categoryOfRaceType(int raceType);
// The race type of category 1 to 4 (2, 1, 0, 3); -1 otherwise.
int raceTypeOfCategory(int category);
