#pragma once
// Asks for the mark name of a session: one of the names sessions of the same kind are marked
// with already, or a new one typed. After OK, markName() holds the answer (possibly empty).

#include "Platform/mfc/CString.h"

#include <wx/dialog.h>

#include <vector>

class wxChoice;
class wxTextCtrl;

class CAddMarkName : public wxDialog
{
public:
    enum
    {
        IDC_SHOW = 1595,
        IDC_SELECT_LABEL = 1596,
        IDC_NAMES = 1443,
        IDC_ADD_LABEL = 1597,
        IDC_NEW_NAME = 1411,
    };

    CAddMarkName(int raceType, wxWindow* parent);

    const CString& markName() const { return m_strMarkName; }
    wxChoice* names() const { return m_pNames; }
    wxTextCtrl* newName() const { return m_pNewName; }

private:
    void onOk(wxCommandEvent& event);

    std::vector<CString> m_names;
    CString m_strMarkName;
    wxChoice* m_pNames = nullptr;
    wxTextCtrl* m_pNewName = nullptr;
};

// Runs the dialog modally; true with a non-empty name on OK.
bool askMarkName(int raceType, CString& name);
