#pragma once
// The export wizard's preview page: a "Preview:" label over a tab container that grows with the
// page. The wizard keeps it with its other pages but no format leads to it.

#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/wizard.h>

class CExportWizardHtmlPreviewDlg : public wxWizardPageSimple
{
public:
    explicit CExportWizardHtmlPreviewDlg(wxWizard* parent);

    void loadTexts();
    wxNotebook* tabs() const { return m_pTabs; }

private:
    wxStaticText* m_pLabel;
    wxNotebook* m_pTabs;
};
