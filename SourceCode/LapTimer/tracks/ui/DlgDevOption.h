#pragma once
// The hidden developer window (Ctrl+Shift+D): a web-service administrator fetches any user's
// session or any track by its number, or writes a track's gates to the attached device. 400 ms
// after it opens it asks for the administrator login; its three actions stay disabled until that
// login succeeded, and a cancelled login closes it. The administrator's id and token live only
// in this window while it is open.

#include "Beacon.h"

#include "Platform/mfc/CString.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <functional>
#include <vector>

class CWebApiClient;
class wxButton;
class wxChoice;
class wxTextCtrl;

class CDlgDevOption : public wxDialog
{
public:
    enum
    {
        IDC_CLOSE = 2,
        IDC_TRACK_NAME = 1063,
        IDC_DOWNLOAD_SESSION = 1265,
        IDC_DOWNLOAD_TRACK = 1266,
        IDC_EXPORT_TO_DEVICE = 1267,
        IDC_SESSION_ID = 1411,
        IDC_RACE_TYPE = 1443,
        IDC_SESSION_ARROW = 1520,
        IDC_TRACK_ARROW = 1521,
        IDC_TRACK_ID = 1540,
        IDC_SESSION_GROUP = 1720,
        IDC_TRACK_GROUP = 1721,
        TIMER_TO_ADM_LOGIN = 2000,
    };

    // What the window needs from the rest of the program.
    struct Hooks_S
    {
        // The program's data folder (new tracks' gate files).
        CString dataFolder;
        // The administrator login; true with the id and token on success.
        std::function<bool(wxWindow* owner, CString& userId, CString& token)> adminLogin;
        // A session was downloaded (its new id): the views show it.
        std::function<void(int sessId)> sessionDownloaded;
        // Writes gates to the attached device (reporting itself); the written file's name.
        std::function<CString(const std::vector<Beacon_S>& gates)> exportGates;
    };

    CDlgDevOption(wxWindow* parent, CWebApiClient& client, Hooks_S hooks);

    // The race type the category position sends.
    static int raceTypeOfPosition(int position);
    // The timer's work: the administrator login.
    void onLoginTimer();
    bool unlocked() const { return !m_strAdminToken.IsEmpty(); }

private:
    void onDownloadSession();
    void onDownloadTrack();
    void onExportToDevice();
    // The number typed in a field (leading digits); 0 for none.
    static int typedId(const wxTextCtrl* field);
    void enableActions(bool on);

    CWebApiClient& m_client;
    Hooks_S m_hooks;
    wxTimer m_timer;
    CString m_strAdminId;
    CString m_strAdminToken;
    wxTextCtrl* m_pSessionId = nullptr;
    wxChoice* m_pRaceType = nullptr;
    wxTextCtrl* m_pTrackId = nullptr;
    wxTextCtrl* m_pTrackName = nullptr;
    std::vector<wxButton*> m_actions;
};
