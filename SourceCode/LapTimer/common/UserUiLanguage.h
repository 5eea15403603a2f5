#pragma once
// The user's UI language, which the start-up's language choice and the map pages' language read.

#include "Platform/WinTypes.h"

// The user's UI language as its Windows language id, from the locale (LC_ALL, LC_MESSAGES,
// LANG); US English when the locale names no known language.
WORD getUserDefaultUiLanguage();
