#pragma once
// The web service as the readers of its answers meet it: one scripted loopback HTTPS service for
// the whole run (the tests' own, with a certificate of a test authority), a client over a real
// user store with a signed-in user, and no way out of the machine: every other address goes to
// a proxy that is not there, so an address taken from an answer reaches nobody.
#include "FuzzSupport.h"

#include "DebugLog.h"
#include "UserInfoDb.h"
#include "WebApiClient.h"
#include "support/ScriptedWebService.h"
#include "support/SignedInUser.h"

#include "Platform/Utf.h"

#include <cstdlib>
#include <memory>

namespace fuzz
{
class WebEnv
{
public:
    WebEnv()
    {
        home();
        // The log is there before any input, so an input that logs writes no new file.
        getDebugLog();
        setenv("ALL_PROXY", "http://127.0.0.1:9", 1);
        setenv("all_proxy", "http://127.0.0.1:9", 1);
        setenv("NO_PROXY", "localhost,127.0.0.1", 1);
        setenv("no_proxy", "localhost,127.0.0.1", 1);
        m_pService = std::make_unique<testenv::ScriptedWebService>();
        m_pUsers = std::make_unique<CUserInfoDb>(
            CString(plat::utf8ToWide(m_pService->folder() + "/local_env.db").c_str()),
            std::make_unique<CTokenFile>(m_pService->folder() + "/web_token"));
        m_pClient = std::make_unique<CWebApiClient>(m_pUsers.get());
        next();
    }

    // Every input starts from a new run of the client (both switches on) and the signed-in user.
    void next()
    {
        m_pClient->startRun();
        testenv::signInTestUser(*m_pUsers);
    }

    testenv::ScriptedWebService& service() { return *m_pService; }
    CUserInfoDb& users() { return *m_pUsers; }
    CWebApiClient& client() { return *m_pClient; }

private:
    std::unique_ptr<testenv::ScriptedWebService> m_pService;
    std::unique_ptr<CUserInfoDb> m_pUsers;
    std::unique_ptr<CWebApiClient> m_pClient;
};
}
