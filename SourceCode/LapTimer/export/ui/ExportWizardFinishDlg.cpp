#include "ExportWizardFinishDlg.h"

#include "LangString.h"
#include "WindowFit.h"

#include <wx/sizer.h>
#include <wx/wizard.h>

#include <algorithm>

namespace
{
wxString text(int id)
{
    CString s;
    loadLangString(id, s);
    return wxString(s.GetString());
}
} // namespace

CExportWizardFinishDlg::CExportWizardFinishDlg(wxWizard* parent) : wxWizardPageSimple(parent)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pLabel = new wxStaticText(this, 1339, text(395));
    m_pView = new wxCheckBox(this, 1274, text(396));
    sizer->Add(m_pLabel, 0, wxALL | wxEXPAND, 8);
    sizer->Add(m_pView, 0, wxALL, 8);
    SetSizer(sizer);
    SetLabel(text(394));
    m_pView->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_bViewFile = m_pView->GetValue(); });
    updateCheckBox();
}

void CExportWizardFinishDlg::updateCheckBox()
{
    m_pView->SetValue(m_bViewFile);
    m_pView->Show(!m_bHideViewOption);
}

void CExportWizardFinishDlg::showOutcome(bool success, const wxString& failure)
{
    // A failure names a file and its cause, longer than the page in most languages: wrapped to
    // the page (before the page is first shown, to the wizard's page size).
    const auto* wizard = dynamic_cast<const wxWizard*>(GetParent());
    const int page = std::max(GetClientSize().x, wizard ? wizard->GetPageSize().x : 0);
    m_pLabel->SetLabel(success ? text(395) : wrapToWidth(*m_pLabel, failure, page - 16));
    Layout();
}
