#pragma once
// What the options dialog decides without a window: the display languages it offers, the one
// it shows for the stored choice, and whether a new workspace folder can be used.

#include "Platform/WinTypes.h"
#include "Platform/mfc/CString.h"

#include <cstddef>

struct OptionLanguage_S
{
    const wchar_t* text;
    WORD language;
};
// The languages of the list, in its order.
const OptionLanguage_S* optionLanguages(size_t& count);
// The language the list shows: the stored one, or for a stored 0 the user's UI language by its
// primary language (any Chinese is Traditional Chinese; a language not offered is English).
WORD optionsEffectiveLanguage(WORD stored, WORD userLanguage);
// The list item of a language; 0 (English) when it is not offered.
int optionLanguageIndex(WORD language);

// A workspace folder the program can use: an absolute path to a folder that exists (it is
// created with its parents when missing) and in which a file can be created. False with the
// errno in *err (EINVAL for a path that is not absolute).
bool prepareWorkspaceFolder(const CString& path, int* err = nullptr);
