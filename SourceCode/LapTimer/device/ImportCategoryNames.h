#pragma once
// The five group names the import dialogs show for the circuit categories: entry 0 the
// analysis group, entries 1 to 4 the four categories. They come from the session browser's
// category name file unless a test installs its own source.

#include "Platform/mfc/CString.h"

#include <functional>
#include <vector>

std::vector<CString> importCategoryNames();
// Replaces the source; an empty function returns to the defaults.
void setImportCategoryNamesSource(std::function<std::vector<CString>()> source);
// "Data Analysis", "Category 1" ... "Category 4" in the display language.
std::vector<CString> defaultCategoryNames();
// Name 0 + " -- " + name k (k 1 to 4), as the choosers label a circuit category.
CString categoryLabel(const std::vector<CString>& names, int k);
