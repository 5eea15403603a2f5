/*
 * Lets the user tick laps in a grid whose mode depends on flags set between construction and
 * ShowModal, which is why the rows and texts are filled only just before the dialog appears.
 * Choosing another minimum lap time hands the grid a new limit and fills it again. OK goes through
 * applyOk, which checks the number of ticks or writes a changed minimum to the session store, and
 * the dialog closes with wxID_OK only when that succeeds.
 */
#include "SelectIgnoreDlg.h"

#include "LangString.h"
#include "LapTimeRange.h"
#include "SessListDb.h"
#include "StoreWriteFault.h"
#include "WindowFit.h"
#include "WxText.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/persist/toplevel.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <algorithm>

namespace
{
// "The change was not saved: the session list could not be written (%s). ..."
constexpr int kChangeNotSavedText = 2908;
} // namespace

// Most labels start empty and get their texts in onInitDialog. The last wxDialog argument is the
// window name, under which wxPersistenceManager keeps size and position, so changing it loses what
// users have saved.
CSelectIgnoreDlg::CSelectIgnoreDlg(const std::vector<CString>& items, const std::vector<bool>& checks,
                                   SessList_S* session, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, L"Lapmira", wxDefaultPosition, wxSize(360, 420),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, L"CSelectIgnoreDlg"),
      m_items(items), m_checks(checks), m_pSession(session)
{
    m_pPrompt = new wxStaticText(this, IDC_PROMPT, wxString());
    m_pGrid = new CSelIgnoreGridListWnd(this, this, IDC_GRID);
    m_pMinLapLabel = new wxStaticText(this, IDC_MIN_LAP_LABEL, wxString(), wxDefaultPosition, wxDefaultSize,
                                      wxALIGN_RIGHT);
    m_pMinLapTime = new wxChoice(this, IDC_MIN_LAP_TIME);
    auto* ok = new wxButton(this, wxID_OK, wxString());
    auto* cancel = new wxButton(this, wxID_CANCEL, wxString());
    ok->SetDefault();

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(m_pMinLapLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    bottom->Add(m_pMinLapTime, 0, wxALIGN_CENTER_VERTICAL);
    bottom->AddStretchSpacer();
    bottom->Add(ok, 0, wxLEFT, 6);
    bottom->Add(cancel, 0, wxLEFT, 6);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_pPrompt, 0, wxALL, 8);
    top->Add(m_pGrid, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    top->Add(new wxStaticLine(this, 1002), 0, wxEXPAND | wxALL, 8);
    top->Add(bottom, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(top);

    m_pMinLapTime->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { onMinLapTimeChanged(); });
    // The handler does not call Skip, so wxDialog's own closing on wxID_OK does not run and a
    // refusal by applyOk keeps the window open.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (applyOk())
            EndModal(wxID_OK);
    });
}

int CSelectIgnoreDlg::ShowModal()
{
    onInitDialog();
    // Size and place as the user left them last time, but never smaller than the texts of the
    // display language and the list's columns need.
    wxPersistenceManager::Get().RegisterAndRestore(this);
    growToFitSizer(*this);
    return wxDialog::ShowModal();
}

void CSelectIgnoreDlg::onInitDialog()
{
    SetTitle(L"Lapmira");
    m_pMinLapLabel->Show(!m_bSelectTwoLaps);
    m_pMinLapTime->Show(!m_bSelectTwoLaps);
    if (m_bSelectTwoLaps)
    {
        m_pGrid->m_nCheckMode = 1;
        m_pGrid->m_nMaxChecked = 2;
        // The export takes as many laps as the user ticks.
        if (m_bSelectKmlLaps)
            m_pGrid->m_nMaxChecked = 0;
    }
    // Values below 10 are raised to 10: a stored 0 gives the grid 10, a stored 25 passes
    // unchanged. Without a session the grid keeps the limit it already had.
    if (m_pSession)
        m_pGrid->m_nMinLapTime = std::max(m_pSession->minValidLapTime, 10);
    m_pGrid->fillLaps(m_items, m_checks);

    // The KML prompt needs both flags; m_bSelectKmlLaps alone falls through to text 708.
    m_pPrompt->SetLabel(langText(m_bSelectKmlLaps && m_bSelectTwoLaps ? 800 : m_bSelectTwoLaps ? 712 : 708));
    FindWindow(wxID_OK)->SetLabel(langText(90));
    FindWindow(wxID_CANCEL)->SetLabel(langText(91));
    m_pMinLapLabel->SetLabel(langText(1012) + L":");

    // The same list, and the same minimum chosen, as the Lap Info page shows.
    m_choices = minLapTimeChoices(m_pSession);
    m_pMinLapTime->Clear();
    for (int s : m_choices.seconds)
        m_pMinLapTime->Append(wxString::Format(L"%d", s));
    m_pMinLapTime->SetSelection(m_choices.selected);
    Layout();
}

// With nothing selected GetSelection gives wxNOT_FOUND (-1), and the result is
// m_choices.minimum(), the very value applyOk compares with, so nothing is stored.
int CSelectIgnoreDlg::shownMinLapTime() const
{
    const int sel = m_pMinLapTime->GetSelection();
    return sel >= 0 && sel < static_cast<int>(m_choices.seconds.size()) ? m_choices.seconds[static_cast<size_t>(sel)]
                                                                         : m_choices.minimum();
}

// The refill passes m_items and m_checks again, not the ticks the grid shows at the moment.
void CSelectIgnoreDlg::onMinLapTimeChanged()
{
    m_pGrid->m_nMinLapTime = std::max(shownMinLapTime(), 10);
    m_pGrid->fillLaps(m_items, m_checks);
}

// With both flags set neither branch applies, so the KML use accepts any number of ticks, none
// included. The ignore use without a session also just closes.
bool CSelectIgnoreDlg::applyOk()
{
    if (m_bSelectTwoLaps && !m_bSelectKmlLaps)
    {
        if (m_pGrid->getCheckedCount() != 2)
        {
            wxMessageBox(langText(711), L"Lapmira", wxOK | wxICON_INFORMATION, this);
            return false;
        }
        return true;
    }
    if (!m_bSelectTwoLaps && m_pSession)
    {
        // Only a minimum the user chose is stored: one shown as it was changes nothing.
        CSessListDb* store = CSessListDb::getInstance();
        if (store && shownMinLapTime() != m_choices.minimum())
        {
            // The new minimum goes into the caller's session before the write, so the old one is
            // kept to put back if the write fails.
            const int before = m_pSession->minValidLapTime;
            m_pSession->minValidLapTime = shownMinLapTime();
            if (!store->updateSession(m_pSession))
            {
                // The dialog stays open on the choice; the session keeps the minimum it had.
                m_pSession->minValidLapTime = before;
                wxMessageBox(
                    wxString(sessionListWriteFailureText(kChangeNotSavedText, store->lastWriteErrno()).str()),
                    L"Lapmira", wxOK | wxICON_ERROR, this);
                return false;
            }
        }
    }
    return true;
}
