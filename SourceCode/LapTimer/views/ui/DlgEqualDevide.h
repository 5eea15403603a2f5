#pragma once
// Asks for the number of equal sectors of the chart panel's analysis mode (1 to 30). No caption
// bar: Enter and Escape do nothing and only the button ends it.

#include <wx/dialog.h>

class wxStaticText;
class wxTextCtrl;

class CDlgEqualDevide : public wxDialog
{
public:
    enum
    {
        IDD = 878,
        IDC_PROMPT = 1716,
        IDC_COUNT = 1411,
        IDC_SAVE = 1265,
    };

    // result: the count on OK.
    CDlgEqualDevide(int* result, wxWindow* parent);

    // The button: a count of 1 to 30 ends the dialog with OK.
    void onSave();
    wxTextCtrl* edit() const { return m_pEdit; }

private:
    int* m_pResult;
    wxTextCtrl* m_pEdit;
};
