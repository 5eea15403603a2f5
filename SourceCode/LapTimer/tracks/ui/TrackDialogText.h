#pragma once
// A string-table text in the display language, as the track dialogs show it.

#include "LangString.h"

#include <wx/string.h>

inline wxString trackDialogText(int id)
{
    CString text;
    loadLangString(id, text);
    return wxString(text.GetString());
}
