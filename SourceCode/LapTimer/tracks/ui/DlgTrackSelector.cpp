/*
 * Lets the user pick a session's track from three drop-down lists, with a preview of the trace and
 * gates. The lists only mirror the selection model: a choice goes to the model, then all three
 * lists and the preview are refreshed from it. Apply and Create write through the model; on
 * success they raise the caller's flag if the row changed and end the dialog, and on failure they
 * leave it open.
 */
#include "DlgTrackSelector.h"

#include "DlgUserTrackName.h"
#include "LocalTrackDb.h"
#include "RacingTraceWnd.h"
#include "RegistrySetting.h"
#include "SessListDb.h"
#include "StoreWriteFault.h"
#include "TrackDialogText.h"
#include "TrackMapDb.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>

namespace
{
// "The track was not changed: the session list could not be written (%s). ..."
constexpr int kRowNotWrittenText = 2876;
} // namespace

CDlgTrackSelector::CDlgTrackSelector(bool* changed, SessList_S* session, bool forced,
                                     const CString& dataFolder, wxWindow* parent)
    // No system menu, so no close box.
    : wxDialog(parent, wxID_ANY, trackDialogText(637) + "...", wxDefaultPosition, wxDefaultSize, wxCAPTION),
      m_pChanged(changed), m_pSession(session), m_bForced(forced), m_strDataFolder(dataFolder),
      m_model(CSessListDb::getInstance(), CTrackMapDb::getInstance(), CLocalTrackDb::getInstance(),
              dataFolder, CRegistrySetting::g_GetDisplayLanguage(), session)
{
    m_pPreview = new CRacingTraceWnd(this, 0, IDC_PREVIEW);
    m_pPreview->SetMinSize(wxSize(220, 210));

    // These arrays and m_pLists are all indexed by TrackSelectorList_E, so their order must follow
    // that enum.
    const int boxIds[kTrackListCount] = {IDC_ONLINE_BOX, IDC_OFFLINE_BOX, IDC_USER_BOX};
    const int listIds[kTrackListCount] = {IDC_ONLINE, IDC_OFFLINE, IDC_USER};
    const wxString titles[kTrackListCount] = {
        trackDialogText(988), trackDialogText(988) + " (" + trackDialogText(992) + ")", trackDialogText(987)};
    auto* lists = new wxBoxSizer(wxVERTICAL);
    for (int i = 0; i < kTrackListCount; ++i)
    {
        auto* box = new wxStaticBoxSizer(new wxStaticBox(this, boxIds[i], titles[i]), wxVERTICAL);
        m_pLists[i] = new wxChoice(box->GetStaticBox(), listIds[i], wxDefaultPosition, wxSize(310, -1));
        box->Add(m_pLists[i], 0, wxEXPAND | wxALL, 6);
        lists->Add(box, 0, wxEXPAND | wxBOTTOM, 4);
        m_pLists[i]->Bind(wxEVT_CHOICE, &CDlgTrackSelector::onChoice, this);
    }
    auto* apply = new wxButton(this, wxID_OK, trackDialogText(285));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(apply, 0, wxRIGHT, 12);
    if (forced)
    {
        auto* create = new wxButton(this, IDC_CREATE, trackDialogText(822));
        buttons->Add(create);
        create->Bind(wxEVT_BUTTON, &CDlgTrackSelector::onCreate, this);
        // There is no Cancel button in forced mode, and with no escape id the Escape key has
        // nothing to trigger.
        SetEscapeId(wxID_NONE);
    }
    else
        buttons->Add(new wxButton(this, wxID_CANCEL, trackDialogText(601)));
    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    middle->Add(m_pPreview, 1, wxEXPAND | wxRIGHT, 8);
    middle->Add(lists, 0);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(middle, 1, wxEXPAND | wxALL, 10);
    top->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    apply->SetDefault();
    apply->Bind(wxEVT_BUTTON, &CDlgTrackSelector::onApply, this);
    Bind(wxEVT_CLOSE_WINDOW, &CDlgTrackSelector::onClose, this);

    m_model.load();
    for (int i = 0; i < kTrackListCount; ++i)
    {
        // Each list starts with a heading entry that stands for no choice. It shifts the model's
        // items by one: its first item is selection 1.
        m_pLists[i]->Append(trackDialogText(637) + "...");
        for (const TrackChoice_S& item : m_model.items(static_cast<TrackSelectorList_E>(i)))
            m_pLists[i]->Append(wxString(item.text.GetString()));
        m_pLists[i]->SetSelection(0);
    }
    updatePreview();
}

void CDlgTrackSelector::onChoice(wxCommandEvent& event)
{
    // Only the list that raised the event is passed to the model, with the heading entry counted
    // in the selection number.
    for (int i = 0; i < kTrackListCount; ++i)
        if (m_pLists[i] == event.GetEventObject())
            m_model.choose(static_cast<TrackSelectorList_E>(i), m_pLists[i]->GetSelection());
    // Choosing in one list may change what the model holds for the others, so all are set again.
    // SetSelection raises no choice event, so this does not call the handler again.
    for (int i = 0; i < kTrackListCount; ++i)
        m_pLists[i]->SetSelection(m_model.selection(static_cast<TrackSelectorList_E>(i)));
    updatePreview();
}

void CDlgTrackSelector::updatePreview()
{
    CRacingTraceCore& core = m_pPreview->core();
    if (!m_pSession)
    {
        core.setBeaconArray(nullptr);
        core.setSessions(nullptr, 0);
        return;
    }
    // Returns the gate lines and writes the picture's map id through the pointer, so this call
    // must come before setTrackMapId.
    m_beaconLines = m_model.previewLines(&m_nPreviewMapId);
    // Setting the id, 0 included, makes the preview load the picture again.
    core.setTrackMapId(m_nPreviewMapId);
    core.setBeaconArray(m_beaconLines.empty() ? nullptr : &m_beaconLines);
    // The preview is handed pointers, so the lines and the session are members that last beyond
    // this call. The session is a copy, which keeps the preview off the caller's row.
    m_previewSession = *m_pSession;
    core.setSessions(&m_previewSession, 1);
    m_pPreview->Refresh();
}

// A successful apply need not have changed the row: the dialog then ends with OK and the flag
// stays as it was. The flag is only ever raised here, not cleared.
void CDlgTrackSelector::onApply(wxCommandEvent&)
{
    bool changed = false;
    if (!m_model.apply(&changed))
    {
        tellRowNotWritten();
        return;
    }
    if (changed && m_pChanged)
        *m_pChanged = true;
    EndModal(wxID_OK);
}

// Cancelling the name dialog returns to this one with nothing assigned. Once the name is accepted
// and the session's row takes it, the flag is raised without a further test.
void CDlgTrackSelector::onCreate(wxCommandEvent&)
{
    CString name;
    if (!runUserTrackNameDialog(&name, true, m_strDataFolder, this))
        return;
    if (!m_model.assignCreated(name))
    {
        tellRowNotWritten();
        return;
    }
    if (m_pChanged)
        *m_pChanged = true;
    EndModal(wxID_OK);
}

void CDlgTrackSelector::onClose(wxCloseEvent& event)
{
    // A close that can't be vetoed goes through even in forced mode.
    if (m_bForced && event.CanVeto())
    {
        event.Veto();
        return;
    }
    event.Skip();
}

// Called after the model has refused an apply or a created track; the stored error number tells a
// failed write from a missing choice.
void CDlgTrackSelector::tellRowNotWritten()
{
    // Nothing chosen leaves the dialog open without a word.
    if (m_model.writeErrno() == 0)
        return;
    wxMessageBox(wxString(sessionListWriteFailureText(kRowNotWrittenText, m_model.writeErrno()).str()),
                 "Lapmira", wxOK | wxICON_ERROR, this);
}

bool runTrackSelector(SessList_S* session, bool forced, const CString& dataFolder)
{
    // Must start as false, because the dialog leaves it alone when nothing was written. Pressing
    // Apply with the row unchanged therefore returns false despite the OK.
    bool changed = false;
    CDlgTrackSelector dlg(&changed, session, forced, dataFolder, nullptr);
    return dlg.ShowModal() == wxID_OK && changed;
}
