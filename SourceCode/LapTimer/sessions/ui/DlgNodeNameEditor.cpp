/*
 * Edits five names side by side, the stored name on the left and its new value on the right. The
 * constructor loads the names, onReset puts the defaults into the edit boxes, and onOk collects
 * the boxes in index order and saves them as one list. Nothing reaches the file before onOk, so a
 * reset can still be cancelled.
 */
#include "DlgNodeNameEditor.h"

#include "CategoryNames.h"
#include "LangString.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <vector>

namespace
{
wxString langText(int id)
{
    CString text;
    loadLangString(id, text);
    return wxString(text.GetString());
}
// The two tables run in parallel: index i gives the label and edit ids of the same name, and also
// its place in the loaded and saved lists.
const int kLabelIds[5] = {1626, 1620, 1621, 1622, 1623};
const int kEditIds[5] = {1415, 1411, 1412, 1413, 1414};
} // namespace

CDlgNodeNameEditor::CDlgNodeNameEditor(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, langText(577), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    // The loop below reads names[0] to names[4], so the loaded list must hold at least five
    // entries.
    std::vector<CString> names;
    loadCategoryNames(&names);
    // Three columns with gaps of 5 down and 8 across; column 2, the edit boxes, takes the spare
    // width.
    auto* grid = new wxFlexGridSizer(3, 5, 8);
    grid->AddGrowableCol(2, 1);
    // Each text control clones the validator it is given, so one local object serves all five
    // boxes.
    wxTextValidator noComma(wxFILTER_EXCLUDE_CHAR_LIST);
    noComma.SetCharExcludes(",");
    for (int i = 0; i < 5; ++i)
    {
        // The label keeps showing the stored name while its edit box changes.
        m_pLabels[i] = new wxStaticText(this, kLabelIds[i], wxString(names[i].GetString()));
        m_pEdits[i] = new wxTextCtrl(this, kEditIds[i], wxString(names[i].GetString()), wxDefaultPosition,
                                     wxSize(200, -1), 0, noComma);
        grid->Add(m_pLabels[i], 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxStaticText(this, wxID_ANY, wxString(L"\u2192")), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(m_pEdits[i], 1, wxEXPAND);
    }
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* reset = new wxButton(this, kIdReset, langText(1000));
    auto* ok = new wxButton(this, wxID_OK, langText(901));
    auto* cancel = new wxButton(this, wxID_CANCEL, langText(91));
    buttons->Add(reset);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxLEFT, 5);
    buttons->Add(cancel, 0, wxLEFT, 5);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, 10);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onReset(); });
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onOk(); });
    // Save is the dialog's default: Return in a name saves, as a click on it does.
    ok->SetDefault();
    m_pEdits[0]->SetFocus();
}

// Only the edit boxes change; the labels still show the names that were loaded.
void CDlgNodeNameEditor::onReset()
{
    for (int i = 0; i < 5; ++i)
        m_pEdits[i]->ChangeValue(wxString(defaultCategoryName(i).GetString()));
}

void CDlgNodeNameEditor::onOk()
{
    std::vector<CString> names;
    // The order of the boxes becomes the order of the names, so a box left empty must still add
    // its empty entry, or the later names would move up.
    for (wxTextCtrl* edit : m_pEdits)
    {
        // Pasted text passes the character filter: a comma is dropped rather than written.
        wxString text = edit->GetValue();
        // For example, a pasted "Track, wet" is saved as "Track wet".
        text.Replace(",", "");
        names.emplace_back(text.wc_str());
    }
    // A file that cannot be written leaves the names as they were; the dialog ends all the same.
    saveCategoryNames(names);
    EndModal(wxID_OK);
}
