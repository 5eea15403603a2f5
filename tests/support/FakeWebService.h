/*
 * Answers the program's web-service calls from values a test sets beforehand and records what was
 * asked, so no network is touched. The calls leave those answers alone, except that setLoginState
 * and saveUser store a value which loginState and getLastUser then give back. Plain flags and
 * counters are atomics, while strings, lists and the user are copied under one mutex, because a
 * worker may call in while the test reads or changes them.
 */
#pragma once
// A scripted web-service client for core tests: answers from its fields and counts the calls.
// Fields may be changed while a worker uses it (atomics and a lock).

#include "WebService.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace testenv
{
class FakeWebService : public webService_V
{
public:
    bool checkNetwork() override
    {
        ++m_nNetworkChecks;
        return m_bNetwork;
    }
    bool checkToken() override
    {
        ++m_nTokenChecks;
        return m_bTokenValid;
    }
    // A successful renewal does not make the token valid: checkToken keeps answering from
    // m_bTokenValid until the test changes it.
    bool renewToken() override
    {
        ++m_nRenewals;
        return m_bRenewOk;
    }
    void getUserInfo() override { ++m_nUserInfos; }
    // Only the session whose id equals m_nChangedSessionId counts as changed, and the session
    // itself is not modified. With the default 0, a session with id 7 gives false and one with id
    // 0 gives true.
    bool syncSessionLevel(SessList_S& session) override
    {
        ++m_nSyncs;
        return session.id == m_nChangedSessionId;
    }
    int queryNewsCount(const CString& location) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_strNewsLocation = location;
        ++m_nNewsQueries;
        return m_nNews;
    }
    int loginState() override { return m_nLoginState; }
    void setLoginState(int state) override { m_nLoginState = state; }
    bool trackImagesEnabled() override { return m_bTrackPng; }
    bool userLoginEnabled() override { return m_bUserLogin; }
    WebUser_S getLastUser() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_user;
    }
    void saveUser(const WebUser_S& user) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_user = user;
        ++m_nSaves;
    }
    bool hasWindow(WebWindow_E) override { return m_bWindows; }
    // Only counts; a test that wants a login to have happened must set the state and user itself.
    void runLoginDialog() override { ++m_nLoginDialogs; }
    void runDevOptionDialog(frameDialogHost_V&) override { ++m_nDevOptionDialogs; }

    // The date is recorded but does not filter: the same list comes back for each date.
    std::vector<TrackMap_S> changedTracks(int sinceDate) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sinceDates.push_back(sinceDate);
        return m_changedTracks;
    }
    // Both texts are filled in even when the answer is false.
    bool queryAppUpdate(std::wstring& version, std::wstring& checksum) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_nAppQueries;
        version = m_strOnlineVersion;
        checksum = m_strInstallerChecksum;
        return m_bAppQueryOk;
    }
    CString serviceAddress() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_strService;
    }
    std::wstring storageAddress() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_strStorage;
    }

    WebUser_S user()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_user;
    }
    // Sets the stored user without raising m_nSaves, so that counter shows only saves made through
    // saveUser.
    void setUser(const WebUser_S& user)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_user = user;
    }

    std::atomic<bool> m_bNetwork{true};
    std::atomic<bool> m_bTokenValid{true};
    std::atomic<bool> m_bRenewOk{true};
    std::atomic<bool> m_bTrackPng{true};
    std::atomic<bool> m_bUserLogin{true};
    std::atomic<bool> m_bWindows{true}; // every window installed
    std::atomic<int> m_nLoginState{0};
    std::atomic<int> m_nNews{0};
    std::atomic<int> m_nChangedSessionId{0};

    std::atomic<int> m_nNetworkChecks{0};
    std::atomic<int> m_nTokenChecks{0};
    std::atomic<int> m_nRenewals{0};
    std::atomic<int> m_nUserInfos{0};
    std::atomic<int> m_nSyncs{0};
    std::atomic<int> m_nNewsQueries{0};
    std::atomic<int> m_nSaves{0};
    std::atomic<int> m_nLoginDialogs{0};
    std::atomic<int> m_nDevOptionDialogs{0};
    // Not recursive: a test holding it to reach the strings and lists directly must not call a
    // method that locks it, or it deadlocks.
    std::mutex m_mutex;
    CString m_strNewsLocation;
    // The online updates' answers (under m_mutex).
    std::vector<TrackMap_S> m_changedTracks;
    std::vector<int> m_sinceDates;
    // The service's address; empty: none is set.
    CString m_strService = L"https://service.test";
    std::wstring m_strOnlineVersion;
    std::wstring m_strInstallerChecksum;
    std::wstring m_strStorage;
    // Not atomic, like the counter below, so hold m_mutex to touch either while a worker runs.
    bool m_bAppQueryOk = true;
    int m_nAppQueries = 0;

private:
    WebUser_S m_user;
};
} // namespace testenv
