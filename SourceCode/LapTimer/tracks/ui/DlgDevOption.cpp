/*
 * Runs the administrator's web requests behind a login gate. The constructor builds the window
 * with its actions disabled and starts a one-shot timer; the timer's handler calls the login hook,
 * and the token it stores both enables the buttons and makes unlocked() true. Each action then
 * reads a typed number, returns silently when the number is not positive or no token is held, and
 * does its web work under a busy cursor. Results leave through the hooks: a new session id for the
 * views, a list of gates for the device.
 */
#include "DlgDevOption.h"

#include "CategoryNames.h"
#include "GuiServices.h"
#include "SessListDb.h"
#include "SessPackageFormat.h"
#include "WebApiClient.h"
#include "WebSessionDownload.h"
#include "WebUserTracks.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace
{
void tellDownload(bool success)
{
    guiServices().messageBox(success ? CString(L"Download ... [success]") : CString(L"Download ... [fail]"),
                             success ? kGuiMessageInformation : kGuiMessageError);
}
} // namespace

CDlgDevOption::CDlgDevOption(wxWindow* parent, CWebApiClient& client, Hooks_S hooks)
    : wxDialog(parent, wxID_ANY, "Lapmira Dev. Options"), m_client(client), m_hooks(std::move(hooks)),
      m_timer(this, TIMER_TO_ADM_LOGIN)
{
    const wxSize idField = ConvertDialogToPixels(wxSize(40, 12));
    const wxSize wide = ConvertDialogToPixels(wxSize(80, 12));
    const wxSize button = ConvertDialogToPixels(wxSize(53, 12));

    auto* sessionBox = new wxStaticBoxSizer(wxHORIZONTAL, this, "Download session by 'session_id'");
    sessionBox->GetStaticBox()->SetId(IDC_SESSION_GROUP);
    m_pSessionId = new wxTextCtrl(this, IDC_SESSION_ID, wxString(), wxDefaultPosition, idField, wxTE_CENTRE);
    m_pSessionId->SetHint("session id");
    m_pRaceType = new wxChoice(this, IDC_RACE_TYPE, wxDefaultPosition, wide);
    std::vector<CString> names;
    loadCategoryNames(&names);
    // Entry 0 of the table is skipped. A missing name still appends an empty line, because
    // raceTypeOfPosition works by position: dropping one would shift "Drag" from position 4 to 3
    // and send the wrong race type.
    for (size_t group = 1; group <= 4; ++group)
        m_pRaceType->Append(group < names.size() ? wxString(names[group].GetString()) : wxString());
    m_pRaceType->Append("Drag");
    m_pRaceType->SetSelection(0);
    auto* downloadSession = new wxButton(this, IDC_DOWNLOAD_SESSION, "Download", wxDefaultPosition, button);
    sessionBox->Add(m_pSessionId, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    sessionBox->Add(new wxStaticText(this, IDC_SESSION_ARROW, "--->"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    sessionBox->Add(m_pRaceType, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    sessionBox->Add(downloadSession, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);

    auto* trackBox = new wxStaticBoxSizer(wxHORIZONTAL, this, "Download user track by 'track_id'");
    trackBox->GetStaticBox()->SetId(IDC_TRACK_GROUP);
    m_pTrackId = new wxTextCtrl(this, IDC_TRACK_ID, wxString(), wxDefaultPosition, idField, wxTE_CENTRE);
    m_pTrackId->SetHint("track id");
    m_pTrackName = new wxTextCtrl(this, IDC_TRACK_NAME, wxString(), wxDefaultPosition, wide);
    m_pTrackName->SetHint("Define user track name");
    auto* downloadTrack = new wxButton(this, IDC_DOWNLOAD_TRACK, "Download", wxDefaultPosition, button);
    auto* exportTrack = new wxButton(this, IDC_EXPORT_TO_DEVICE, "Export to Dev.", wxDefaultPosition, button);
    auto* trackButtons = new wxBoxSizer(wxVERTICAL);
    trackButtons->Add(downloadTrack);
    trackButtons->Add(exportTrack);
    trackBox->Add(m_pTrackId, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    trackBox->Add(new wxStaticText(this, IDC_TRACK_ARROW, "--->"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    trackBox->Add(m_pTrackName, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    trackBox->Add(trackButtons, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);

    auto* close = new wxButton(this, IDC_CLOSE, "Close");
    // The Close button has no handler of its own; as the escape id it is closed by wxDialog
    // itself, for a click as well as for the Esc key.
    SetEscapeId(IDC_CLOSE);
    // Enter neither acts nor closes.
    SetAffirmativeId(wxID_NONE);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(sessionBox, 0, wxEXPAND | wxALL, 8);
    all->Add(trackBox, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    all->Add(close, 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(all);

    // The buttons belong to the window; this list only lets enableActions switch them together.
    m_actions = {downloadSession, downloadTrack, exportTrack};
    enableActions(false);
    downloadSession->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onDownloadSession(); });
    downloadTrack->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onDownloadTrack(); });
    exportTrack->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onExportToDevice(); });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { onLoginTimer(); }, TIMER_TO_ADM_LOGIN);
    // The login runs from a timer because a failed one calls EndModal, which needs the modal loop
    // that starts only after the constructor has returned.
    m_timer.StartOnce(400);
    m_pSessionId->SetFocus();
}

// The list order differs from the numbers sent: positions 0 and 2 are swapped, so the first entry
// gives 2 and the third gives 0, while 1, 3 and 4 map to themselves. Anything outside 0 to 4, such
// as -1 for no selection, falls back to 2.
int CDlgDevOption::raceTypeOfPosition(int position)
{
    static const int kRaceTypes[] = {2, 1, 0, 3, 4};
    return position >= 0 && position < 5 ? kRaceTypes[position] : 2;
}

int CDlgDevOption::typedId(const wxTextCtrl* field)
{
    return parsePackageInt(CString(field->GetValue().wc_str()));
}

void CDlgDevOption::enableActions(bool on)
{
    for (wxButton* b : m_actions)
        b->Enable(on);
}

void CDlgDevOption::onLoginTimer()
{
    // This method is public, so it may run before the timer fires; stopping the timer keeps the
    // login from being asked twice.
    m_timer.Stop();
    CString userId;
    CString token;
    // An unset hook, a refused login and an empty token all end the window. The token test matters
    // because unlocked() looks at nothing else: without it the buttons would be enabled but do
    // nothing.
    if (!m_hooks.adminLogin || !m_hooks.adminLogin(this, userId, token) || token.IsEmpty())
    {
        EndModal(wxID_CANCEL);
        return;
    }
    m_strAdminId = userId;
    m_strAdminToken = token;
    enableActions(true);
}

void CDlgDevOption::onDownloadSession()
{
    const int sessId = typedId(m_pSessionId);
    if (sessId <= 0 || !unlocked())
        return;
    const int raceType = raceTypeOfPosition(m_pRaceType->GetSelection());
    int newId = 0;
    bool ok = false;
    {
        // The inner block restores the normal cursor before the hook and the message box run.
        wxBusyCursor wait;
        CWebSessionDownload download(m_client, m_hooks.dataFolder);
        ok = download.downloadSessionById(sessId, raceType, m_strAdminId, m_strAdminToken, &newId);
    }
    // The hook comes before the message, so it has already been told of the new session when the
    // box appears. After a failure newId is not passed on.
    if (ok && m_hooks.sessionDownloaded)
        m_hooks.sessionDownloaded(newId);
    tellDownload(ok);
}

void CDlgDevOption::onDownloadTrack()
{
    const int trackId = typedId(m_pTrackId);
    if (trackId <= 0 || !unlocked())
        return;
    TrackMap_S track;
    bool found = false;
    {
        wxBusyCursor wait;
        found = m_client.getTrackById(trackId, track);
    }
    if (!found)
    {
        tellDownload(false);
        return;
    }
    const CString name(m_pTrackName->GetValue().wc_str());
    // A typed name replaces the one received and gets a leading asterisk: "Home" is stored as
    // "*Home". An empty field keeps the received name.
    if (!name.IsEmpty())
        track.fName = L"*" + name;
    // The worker gets a list of one track, so the tick list has exactly one entry. No success box
    // follows here, unlike in the other two actions.
    wxBusyCursor wait;
    // Adds the track unless its gates are there already (and says which track has them).
    CWebUserTracks(std::vector<TrackMap_S>{track}, m_hooks.dataFolder).runDownload({true});
}

void CDlgDevOption::onExportToDevice()
{
    const int trackId = typedId(m_pTrackId);
    if (trackId <= 0 || !unlocked())
        return;
    TrackMap_S track;
    std::vector<Beacon_S> gates;
    bool ok = false;
    {
        wxBusyCursor wait;
        // The track list stays empty because this object is used only for fetchGates, which is
        // given its track directly.
        CWebUserTracks web(std::vector<TrackMap_S>{}, m_hooks.dataFolder);
        // The order matters: the gates are fetched only once getTrackById has filled the track.
        ok = m_client.getTrackById(trackId, track) && web.fetchGates(track, gates);
    }
    // The hook gets the gates only when both requests succeeded; the box after it reports those
    // requests, not the writing to the device.
    if (ok && m_hooks.exportGates)
        m_hooks.exportGates(gates);
    tellDownload(ok);
}
