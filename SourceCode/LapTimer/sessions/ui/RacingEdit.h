#pragma once
// The racer (kind 1) and note (kind 2) edits of the record list: every change the user types is
// written for the current session at once and told to the grid (315, 316). Text the program
// puts in (the "--" of an empty racer, the note's hint) is set without counting as a change. A
// change the list does not take is said, and the edit shows the stored text again.

#include "Platform/mfc/CString.h"

#include <wx/textctrl.h>

class CSessListDb;

class CRacingEdit : public wxTextCtrl
{
public:
    CRacingEdit(wxWindow* parent, wxWindowID id, long style);
    void setKind(int kind) { m_nKind = kind; }
    int kind() const { return m_nKind; }
    void OnEnChange();

private:
    void refuseEdit(CString& field, const CString& stored);

    int m_nKind = 0;
    CSessListDb* m_pSessListDb;
};
