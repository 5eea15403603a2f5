#pragma once
// Asks for a user track's name ("*" is put in front of what is typed) and refuses one that a
// local track already bears. In creating mode it also makes the track with its empty gate file.
// The caller's text is the initial one and changes only when the dialog ends with OK.

#include "Platform/mfc/CString.h"

#include <wx/dialog.h>

class wxTextCtrl;

class CDlgUserTrackName : public wxDialog
{
public:
    enum
    {
        IDC_LABEL = 1669,
        IDC_NAME = 1670,
    };

    CDlgUserTrackName(CString* name, bool creating, const CString& dataFolder, wxWindow* parent);

    wxTextCtrl* nameEdit() const { return m_pEdit; }

private:
    void onOk(wxCommandEvent& event);

    CString* m_pName;
    bool m_bCreating;
    CString m_strDataFolder;
    wxTextCtrl* m_pEdit = nullptr;
};

// Runs the dialog modally; true with the accepted name in `name`.
bool runUserTrackNameDialog(CString* name, bool creating, const CString& dataFolder, wxWindow* parent);
