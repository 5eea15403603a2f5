#pragma once
// What the frame asks of the web-service client: the network probe, the access token, the
// account, the news count, the session levels and the login state, and the client's two modal
// dialogs. The client installs itself at start-up; until it does (and in a build without it)
// there is no web client, and every frame operation that needs one does nothing.
//
// Threads: the network and token calls may come from any thread (the login-status loop runs on
// its own); the dialogs are run on the GUI thread only.

#include "FwVersions.h"
#include "SessList.h"
#include "TrackMap.h"

#include "Platform/mfc/CString.h"

#include <string>
#include <vector>

class frameDialogHost_V;

// The stored account as the frame uses it.
struct WebUser_S
{
    int uid = 0;
    CString token; // the access token; never logged
    CString name;
};

// The client's windows, each present once its subsystem has installed it.
enum WebWindow_E
{
    kWebWindowLogin,
    kWebWindowDevOptions,
    kWebWindowSessionSync,
    kWebWindowNews,
};

class webService_V
{
public:
    virtual ~webService_V() = default;

    // Reads the storage's feature switches; the start-up network probe calls it first.
    virtual void loadFeatureSwitches() {}
    // A request with a 5-second time-out.
    virtual bool checkNetwork() = 0;
    virtual bool checkToken() = 0;
    // Stores the fresh token in the user store.
    virtual bool renewToken() = 0;
    // Refreshes the stored account.
    virtual void getUserInfo() = 0;
    // True when the service changed the local row.
    virtual bool syncSessionLevel(SessList_S& session) = 0;
    // Number of news items for the location text ("DE", "JP", "TW", "Other" or empty).
    virtual int queryNewsCount(const CString& location) = 0;

    // 1 logged in, 0 logged out.
    virtual int loginState() = 0;
    virtual void setLoginState(int state) = 0;
    // The client's feature switches.
    virtual bool trackImagesEnabled() = 0; // TRACK_PNG
    virtual bool userLoginEnabled() = 0;   // USER_LOGIN

    // The user store: the last stored user (an empty record when none) and saving it.
    virtual WebUser_S getLastUser() = 0;
    virtual void saveUser(const WebUser_S& user) = 0;

    // Whether the window is part of this client: the commands that open it stay disabled until
    // it is.
    virtual bool hasWindow(WebWindow_E) { return false; }
    // GUI thread, modal, without parent. The developer window works on the frame that opens it
    // (a downloaded session becomes its current one).
    virtual void runLoginDialog() = 0;
    virtual void runDevOptionDialog(frameDialogHost_V& frame) = 0;

    // The account and view commands' part; until the client provides them they do nothing.
    // Logs out at the service with the stored user's token and clears the login state.
    virtual void logout() {}
    // The window that downloads every session of the account, and the news window (GUI thread,
    // modal).
    virtual void runSessionSyncDialog() {}
    virtual void runNewsDialog() {}
    // The service's base address ("https://host"), which its pages are under; empty: none.
    virtual CString serviceAddress() { return CString(); }

    // The online updates' part; until the client provides them nothing is found.
    // The download storage's base address; empty: none.
    virtual std::wstring storageAddress() { return {}; }
    // The official tracks changed since the date (the service's time stamp); empty on failure.
    virtual std::vector<TrackMap_S> changedTracks(int sinceDate)
    {
        (void)sinceDate;
        return {};
    }
    // The newest program version and its installer checksum; false when not answered.
    virtual bool queryAppUpdate(std::wstring& version, std::wstring& checksum)
    {
        (void)version;
        (void)checksum;
        return false;
    }
    // The newest device track-map release and its package checksum for a model.
    virtual bool queryDevTrackMapUpdate(std::wstring& version, std::wstring& checksum, const std::wstring& model)
    {
        (void)version;
        (void)checksum;
        (void)model;
        return false;
    }
    // The newest firmware of a model, into the record its family uses.
    virtual bool queryDevFirmwareUpdate(const std::wstring& model, FwVersionChecksum* singleFw, DevFwVersions* loggerFw,
                                        DevFwUpdateInfo* partsFw)
    {
        (void)model;
        (void)singleFw;
        (void)loggerFw;
        (void)partsFw;
        return false;
    }
};
