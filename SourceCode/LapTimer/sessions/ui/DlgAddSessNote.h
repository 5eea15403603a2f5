#pragma once
// Asks for the racer and a note of the sessions about to be created. OK stores both edits into
// the caller's texts; Cancel leaves them as they were. A null text pointer is neither shown
// nor written.

#include "Platform/mfc/CString.h"

#include <wx/dialog.h>

class wxTextCtrl;

class CDlgAddSessNote : public wxDialog
{
public:
    enum
    {
        IDC_RACER_LABEL = 1680,
        IDC_RACER = 1411,
        IDC_NOTE_LABEL = 1673,
        IDC_NOTE = 1540,
    };

    CDlgAddSessNote(CString* driver, CString* note, wxWindow* parent);

    wxTextCtrl* racerEdit() const { return m_pRacer; }
    wxTextCtrl* noteEdit() const { return m_pNote; }

private:
    void onOk(wxCommandEvent& event);

    CString* m_pDriver;
    CString* m_pNoteText;
    wxTextCtrl* m_pRacer = nullptr;
    wxTextCtrl* m_pNote = nullptr;
};
