/*
 * Stacks a text label above a tab control and sets their texts in loadTexts(), which the
 * constructor calls last because it writes to the label created there; no tab is added here.
 */
#include "ExportWizardHtmlPreviewDlg.h"

#include "LangString.h"

#include <wx/sizer.h>

namespace
{
wxString text(int id)
{
    CString s;
    loadLangString(id, s);
    return wxString(s.GetString());
}
} // namespace

CExportWizardHtmlPreviewDlg::CExportWizardHtmlPreviewDlg(wxWizard* parent) : wxWizardPageSimple(parent)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pLabel = new wxStaticText(this, 1335, wxString());
    m_pTabs = new wxNotebook(this, 1084);
    sizer->Add(m_pLabel, 0, wxALL, 4);
    sizer->Add(m_pTabs, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    SetSizer(sizer);
    loadTexts();
}

void CExportWizardHtmlPreviewDlg::loadTexts()
{
    SetLabel(text(393));
    m_pLabel->SetLabel(text(364));
}
