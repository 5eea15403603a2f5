#pragma once
// The frame's web-service client over CWebApiClient and the stored user, and the start-up part
// (the user store). The windows of the account (login, developer options, session download,
// news) are installed by their own subsystems; until one is, asking for it says so in a box
// instead of doing nothing.

#include "StartupWebClient.h"
#include "WebService.h"

#include <functional>

class CWebApiClient;
struct UploadAnalysis_S;

// What the upload sends beside the row, from the session's analysis store sana_<id>.db.
UploadAnalysis_S readUploadAnalysis(const SessList_S& row);

class CWebServiceImpl : public webService_V, public startupWebClient_V
{
public:
    explicit CWebServiceImpl(CWebApiClient& client);

    // webService_V
    void loadFeatureSwitches() override;
    bool checkNetwork() override;
    bool checkToken() override;
    bool renewToken() override;
    void getUserInfo() override;
    bool syncSessionLevel(SessList_S& session) override;
    int queryNewsCount(const CString& location) override;
    int loginState() override;
    void setLoginState(int state) override;
    bool trackImagesEnabled() override;
    bool userLoginEnabled() override;
    WebUser_S getLastUser() override;
    void saveUser(const WebUser_S& user) override;
    bool hasWindow(WebWindow_E window) override;
    void runLoginDialog() override;
    void runDevOptionDialog(frameDialogHost_V& frame) override;
    void logout() override;
    void runSessionSyncDialog() override;
    void runNewsDialog() override;
    CString serviceAddress() override;
    std::wstring storageAddress() override;
    std::vector<TrackMap_S> changedTracks(int sinceDate) override;
    bool queryAppUpdate(std::wstring& version, std::wstring& checksum) override;
    bool queryDevTrackMapUpdate(std::wstring& version, std::wstring& checksum, const std::wstring& model) override;
    bool queryDevFirmwareUpdate(const std::wstring& model, FwVersionChecksum* singleFw, DevFwVersions* loggerFw,
                                DevFwUpdateInfo* partsFw) override;

    // startupWebClient_V
    void openUserInfoStore() override;
    void postUsageReport() override;

    // The record list's upload of one session (the copy of its row; upload_sana_<id>.db is
    // ready): the service's id of it, 0 when none (see CWebApiClient::uploadSession).
    int uploadSession(const SessList_S& copy, int& code, int& httpStatus);

    // Tells the service and the maker's site which model was attached, with this installation's
    // identifier.
    void reportDeviceModel(const CString& model);

    // The account windows, each set by its subsystem; empty: not in this build.
    std::function<void()> m_fnLoginDialog;
    std::function<void(frameDialogHost_V& frame)> m_fnDevOptionDialog;
    std::function<void()> m_fnSessionSyncDialog;
    std::function<void()> m_fnNewsDialog;

private:
    void runOrSayMissing(const std::function<void()>& window);

    CWebApiClient& m_client;
};

struct ProgramServices_S;

// The process's web client, installed into `program`'s frame and browser sets and the start-up
// hooks; its windows are set by the caller (installAccountWindows).
CWebServiceImpl& installWebService(ProgramServices_S& program);
