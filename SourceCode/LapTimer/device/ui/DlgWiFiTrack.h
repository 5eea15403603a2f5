#pragma once
// The WiFi device window's "Track" page: the device's official track maps against the newest
// package the program keeps (Update Tracks sends the outdated ones and the table files), and the
// user's own tracks, sent as device beacon files (Upload). Both transfers run on the page's
// worker; each step's bar and text are posted to the GUI thread for the shared progress display.

#include "LocalTrack.h"
#include "GuiServices.h"
#include "WifiPageWorker.h"
#include "WifiUserTracks.h"

#include "Platform/mfc/CString.h"

#include <wx/panel.h>

#include <vector>

class CTcpSocketConnect;
class wxButton;
class wxListCtrl;

class CDlgWiFiTrack : public wxPanel
{
public:
    enum
    {
        IDC_MODEL = 1735,
        IDC_SSID = 1736,
        IDC_OFFICIAL_LABEL = 1751,
        IDC_DEVICE_VERSION = 1752,
        IDC_NEWEST_VERSION = 1753,
        IDC_ARROW = 1754,
        IDC_UPDATE = 1265,
        IDC_USER_LABEL = 1755,
        IDC_USER_LIST = 1761,
        IDC_UPLOAD = 1390,
    };

    // bcnsFolder: where the user tracks' "<id>.bcns" files are (the data folder's maps/bcns).
    CDlgWiFiTrack(wxWindow* parent, CTcpSocketConnect& client, const CString& bcnsFolder);
    ~CDlgWiFiTrack() override;

    void setDeviceInfo(const std::vector<CString>& info);
    bool busy() const { return m_worker.busy(); }
    wxListCtrl* userList() const { return m_pList; }

    void OnBnClickedUpdate();
    void OnBnClickedUpload();

private:
    enum
    {
        kListFailed = 1,
        kListsUnread,
        kNothingToSend,
        kSent,
        kSendFailed,
    };

    void fillUserTrackList();
    void startProgress(int count);
    void postProgress(const CGuiPost& post, int index, int count);
    void updateDone(int outcome);
    void uploadDone(int outcome);
    void endProgress();

    CTcpSocketConnect& m_client;
    CString m_strBcnsFolder;
    // The workers' results reach the page through it; dropped once the page has gone.
    CGuiAlive m_alive;
    CWifiPageWorker m_worker;
    std::vector<LocalTrack_S> m_tracks;
    CString m_strNewestTrack;
    // Written by the worker before it delivers; read after the join.
    std::vector<CString> m_freshInfo;
    std::vector<WifiUserTrackFile_S> m_files;

    wxButton* m_pUpdate = nullptr;
    wxButton* m_pUpload = nullptr;
    wxListCtrl* m_pList = nullptr;
};
