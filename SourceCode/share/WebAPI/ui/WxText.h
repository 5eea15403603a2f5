#pragma once
// The program's texts as the toolkit takes them: a string-table text in the display language,
// and any CString.

#include "LangString.h"

#include "Platform/mfc/CString.h"

#include <wx/string.h>

inline wxString wxText(const CString& text)
{
    return wxString(text.GetString());
}

// String-table text `id` as the program's other texts, for what takes a CString.
inline CString langString(int id)
{
    CString text;
    loadLangString(id, text);
    return text;
}

inline wxString langText(int id)
{
    return wxText(langString(id));
}
