#pragma once
// Asks for the pass phrase of a logger's access point. The field is masked; the text goes to the
// caller's string on OK only.

#include "Platform/mfc/CString.h"

#include <wx/dialog.h>

class wxTextCtrl;

class CDlgWiFiPassword : public wxDialog
{
public:
    enum
    {
        IDC_SSID = 1731,
        IDC_PASSWORD_LABEL = 1732,
        IDC_PASSWORD = 1540,
    };

    CDlgWiFiPassword(wxWindow* parent, const CString& ssid, CString& passPhrase);

    wxTextCtrl* field() const { return m_pField; }

private:
    void OnBnClickedOk();

    CString& m_strPassPhrase;
    wxTextCtrl* m_pField = nullptr;
};
