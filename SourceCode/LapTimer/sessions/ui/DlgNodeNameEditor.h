#pragma once
// The editor of the five group names of the session tree. OK writes them to the category name
// file; a comma cannot be typed into a name (it would move the names after it).

#include <wx/dialog.h>

class wxStaticText;
class wxTextCtrl;

class CDlgNodeNameEditor : public wxDialog
{
public:
    enum ControlId_E
    {
        kIdReset = 1265,
    };

    explicit CDlgNodeNameEditor(wxWindow* parent);

    // Edit 0 is the analysis node, 1 to 4 the categories.
    wxTextCtrl* nameEdit(int index) const { return m_pEdits[index]; }
    wxStaticText* nameLabel(int index) const { return m_pLabels[index]; }
    void onReset();
    void onOk();

private:
    wxStaticText* m_pLabels[5] = {};
    wxTextCtrl* m_pEdits[5] = {};
};
