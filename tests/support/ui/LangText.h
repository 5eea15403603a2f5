#pragma once
// Texts of the program's string tables in the display language, as windows show them.

#include "LangString.h"

#include <wx/string.h>

namespace testenv
{
// The start of a string-table text, up to its first placeholder: what a shown message must hold.
inline wxString textBefore(int id)
{
    CString text;
    loadLangString(id, text);
    const int cut = text.Find(L'%');
    return wxString((cut < 0 ? text : text.Left(cut)).GetString());
}

inline wxString langText(int id)
{
    CString text;
    loadLangString(id, text);
    return wxString(text.GetString());
}
} // namespace testenv
