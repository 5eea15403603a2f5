/*
 * Prompts for a number in a small modal dialog and hands it back through the caller's pointer. The
 * constructor prefills the field from the registry setting and swallows Enter, Escape and close
 * requests. The button leads to onSave, which either writes the result and ends with OK or leaves
 * the dialog open for another try.
 */
#include "DlgEqualDevide.h"

#include "ChartPanelRules.h"
#include "LangString.h"
#include "RegistrySetting.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <algorithm>

namespace
{
wxString langText(int id)
{
    CString t;
    loadLangString(id, t);
    return wxString(t.GetString());
}
} // namespace

CDlgEqualDevide::CDlgEqualDevide(int* result, wxWindow* parent)
    : wxDialog(parent, IDD, wxString(), wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE), m_pResult(result)
{
    auto* prompt = new wxStaticText(this, IDC_PROMPT, langText(1048));
    m_pEdit = new wxTextCtrl(
        this, IDC_COUNT, wxString::Format("%d", CRegistrySetting::g_GetAnalysisDistDevide()),
        wxDefaultPosition, ConvertDialogToPixels(wxSize(20, 12)), 0, wxTextValidator(wxFILTER_DIGITS));
    auto* save = new wxButton(this, IDC_SAVE, langText(90));
    save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onSave(); });
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(prompt, 0, wxALIGN_CENTER_VERTICAL | wxALL, 8);
    row->Add(m_pEdit, 0, wxALIGN_CENTER_VERTICAL | wxALL, 8);
    row->Add(save, 0, wxALIGN_CENTER_VERTICAL | wxALL, 8);
    SetSizerAndFit(row);
    // Only the button ends the dialog.
    Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& e) {
        // A key handler that does not call Skip consumes the key, so these three do nothing and
        // the others still reach the edit field.
        if (e.GetKeyCode() != WXK_ESCAPE && e.GetKeyCode() != WXK_RETURN &&
            e.GetKeyCode() != WXK_NUMPAD_ENTER)
            e.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& e) { e.Veto(); });
    m_pEdit->SetFocus();
    CentreOnParent();
}

void CDlgEqualDevide::onSave()
{
    long value = 0;
    if (!m_pEdit->GetValue().ToLong(&value))
        value = 0;
    // Clamped while still a long, so the cast to int cannot overflow. An entry of 5000000 becomes
    // 1000000, still above the limit, and gets the message; an empty one counts as 0 and just
    // returns the focus.
    const int count = static_cast<int>(std::clamp(value, 0L, 1000000L));
    if (chartpanel::equalSectorsAccepted(count))
    {
        if (m_pResult)
            *m_pResult = count;
        EndModal(wxID_OK);
        return;
    }
    // No count gives no sector length either; a large one is answered with the limit.
    if (count > chartpanel::kMaxEqualSectors)
        wxMessageBox(wxString::Format(langText(1025), chartpanel::kMaxEqualSectors), "Lapmira", wxOK, this);
    m_pEdit->SetFocus();
}
