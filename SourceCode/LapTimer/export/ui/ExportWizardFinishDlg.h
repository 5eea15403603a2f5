#pragma once
// The export wizard's last page: the outcome of the export.

#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/wizard.h>

class CExportWizardFinishDlg : public wxWizardPageSimple
{
public:
    explicit CExportWizardFinishDlg(wxWizard* parent);

    bool m_bViewFile = true;
    bool m_bHideViewOption = false;

    // Ticks the view box from m_bViewFile and hides it when m_bHideViewOption.
    void updateCheckBox();
    // The outcome line: the success text, or the failure text given.
    void showOutcome(bool success, const wxString& failure);
    wxString outcomeText() const { return m_pLabel->GetLabel(); }
    wxCheckBox* viewCheckBox() const { return m_pView; }

private:
    wxStaticText* m_pLabel;
    wxCheckBox* m_pView;
};
