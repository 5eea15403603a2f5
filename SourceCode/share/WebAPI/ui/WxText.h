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

inline wxString langText(int id)
{
    return wxText(langString(id));
}
