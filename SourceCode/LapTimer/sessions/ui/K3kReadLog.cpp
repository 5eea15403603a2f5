/*
 * Lists the runs in a device folder and returns the paths the user ticked. The combo's position
 * selects the folder through typeFolder, the grid reads it in refill, and clickOk copies the
 * ticked paths to m_pResult. Rows and m_fileList are filled side by side, and the whole dialog
 * depends on row n standing for path n. The caller sets the session folder and the result vector
 * before ShowModal.
 */
#include "K3kReadLog.h"

#include "DialogReturn.h"
#include "ImportCategoryNames.h"
#include "LangString.h"
#include "RemovableDrives.h"
#include "SessionChooserModel.h"
#include "WxText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

namespace
{
// The folder of combo position 1 to 4 below the session folder.
CString typeFolder(const CString& sessionFolder, int position, int deviceType)
{
    // Combo positions are turned into race types here: position 2 gives 4, position 4 gives 6. The
    // prompt at 0 gives an empty folder, which refill takes as no rows.
    static const int types[] = {0, 4, 5, 6};
    if (position < 1 || position > 4)
        return CString();
    return deviceTypeFolder(sessionFolder, types[position - 1], deviceType);
}
} // namespace

// The two controls become children of the dialog, which destroys them; the path list belongs to
// the dialog as well and is filled through the pointer.
CGridBinFileList::CGridBinFileList(wxWindow* parent, std::vector<CString>* fileList) : m_pFileList(fileList)
{
    m_pHeaderCheck = new wxCheckBox(parent, CK3kReadLog::IDC_HEADER_CHECK, langText(571));
    m_pRows = new wxCheckListBox(parent, CK3kReadLog::IDC_GRID, wxDefaultPosition, wxSize(300, 260));
    // The header passes its state down to the rows. Ticking a single row does not change the
    // header.
    m_pHeaderCheck->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        for (unsigned i = 0; i < m_pRows->GetCount(); ++i)
            m_pRows->Check(i, m_pHeaderCheck->GetValue());
    });
}

// Rows and paths are emptied together, before the test for a folder, so a stale path cannot remain
// behind an empty list.
void CGridBinFileList::refill()
{
    wxBusyCursor wait;
    m_pRows->Clear();
    m_pHeaderCheck->SetValue(m_bCheckAll);
    if (m_pFileList)
        m_pFileList->clear();
    if (m_strFolder.IsEmpty() || !m_pFileList)
        return;
    *m_pFileList = listDeviceRunFiles(m_strFolder);
    for (const CString& path : *m_pFileList)
    {
        const std::wstring& p = path.str();
        // Without a slash find_last_of gives npos, and npos + 1 is 0, so the whole text is taken
        // as the name.
        const std::wstring name = p.substr(p.find_last_of(L'/') + 1);
        // The last four characters, the length of ".BIN", are dropped: "RUN1.BIN" gives the label
        // text for "RUN1". Rows are appended in path order, which clickOk relies on.
        m_pRows->Append(wxString(deviceRunLabel(CString(name.substr(0, name.size() - 4))).GetString()));
    }
}

void CGridBinFileList::enable(bool enable)
{
    m_pRows->Enable(enable);
    m_pHeaderCheck->Enable(enable);
}

CK3kReadLog::CK3kReadLog(int deviceType, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Lapmira", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_nDeviceType(deviceType)
{}

int CK3kReadLog::ShowModal()
{
    onInitDialog();
    return wxDialog::ShowModal();
}

void CK3kReadLog::onInitDialog()
{
    // The combo's pointer tells that the controls exist, so a second showing keeps them.
    if (m_pType)
        return;
    SetTitle(langText(679));
    m_pLabel = new wxStaticText(this, IDC_LABEL, langText(806));
    m_pType = new wxChoice(this, IDC_TYPE, wxDefaultPosition, wxSize(220, -1));
    // The entries must stay in the order of the table in typeFolder: prompt 0, then positions 1 to
    // 4.
    m_pType->Append(langText(697));
    m_pType->Append(wxString(importCategoryNames()[0].GetString()));
    m_pType->Append(langText(651));
    m_pType->Append(langText(850));
    if (m_nDeviceType == 2)
        m_pType->Append(langText(1002));
    // Position 1 matches the folder given to the grid two lines below. Setting it raises no choice
    // event, so both are set by hand.
    m_pType->SetSelection(1);
    m_pGrid = std::make_unique<CGridBinFileList>(this, &m_fileList);
    m_pGrid->m_strFolder = typeFolder(m_strSessionFolder, 1, m_nDeviceType);

    auto* ok = new wxButton(this, wxID_OK, langText(90));
    auto* cancel = new wxButton(this, wxID_CANCEL, langText(91));
    auto* typeRow = new wxBoxSizer(wxHORIZONTAL);
    typeRow->Add(m_pLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    typeRow->Add(m_pType, 0);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, 8);
    buttons->Add(cancel);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(typeRow, 0, wxALL, 10);
    top->Add(m_pGrid->m_pHeaderCheck, 0, wxLEFT | wxRIGHT, 10);
    top->Add(m_pGrid->m_pRows, 1, wxEXPAND | wxALL, 10);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    // The data logger has one folder only.
    if (m_nDeviceType == 3)
    {
        m_pLabel->Hide();
        m_pType->Hide();
    }
    m_pType->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { onTypeChanged(); });
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { clickOk(); });
    ok->SetDefault();
    returnPressesDefault(*this);
    // The first fill comes last, when the folder, the path list and the controls are all in place.
    m_pGrid->refill();
}

void CK3kReadLog::onTypeChanged()
{
    const int position = m_pType->GetSelection();
    // On the prompt the list is switched off and, through the empty folder, also emptied.
    m_pGrid->enable(position > 0);
    m_pGrid->m_strFolder = typeFolder(m_strSessionFolder, position, m_nDeviceType);
    m_pGrid->refill();
}

void CK3kReadLog::chooseType(int position)
{
    m_pType->SetSelection(position);
    // SetSelection raises no event, so the handler is called directly.
    onTypeChanged();
}

void CK3kReadLog::clickHeader(bool checked)
{
    m_pGrid->m_pHeaderCheck->SetValue(checked);
    // SetValue does not raise a check-box event either. One is made and sent through the control,
    // so the handler that ticks the rows runs as for a real click.
    wxCommandEvent event(wxEVT_CHECKBOX, IDC_HEADER_CHECK);
    event.SetEventObject(m_pGrid->m_pHeaderCheck);
    event.SetInt(checked ? 1 : 0);
    m_pGrid->m_pHeaderCheck->HandleWindowEvent(event);
}

void CK3kReadLog::clickOk()
{
    if (m_pResult)
    {
        // The ticked paths are added to what the result already holds. Without a result vector the
        // dialog still ends with OK.
        for (unsigned n = 0; n < m_pGrid->m_pRows->GetCount() && n < m_fileList.size(); ++n)
        {
            if (m_pGrid->m_pRows->IsChecked(n))
                m_pResult->push_back(m_fileList[n]);
        }
    }
    EndModal(wxID_OK);
}
