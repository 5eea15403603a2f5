// The frame's web client over the real client, user store and a scripted loopback service.

#include "WebServiceImpl.h"

#include "LangString.h"
#include "WebApiClient.h"

#include "Platform/Utf.h"
#include "support/FakeGuiServices.h"
#include "support/ScriptedWebService.h"

#include <gtest/gtest.h>

namespace
{
class WebServiceImplTest : public ::testing::Test
{
protected:
    WebServiceImplTest()
        : m_users(CString(plat::utf8ToWide(m_service.folder() + "/local_env.db").c_str()),
                  std::make_unique<CTokenFile>(m_service.folder() + "/web_token")),
          m_client(&m_users), m_web(m_client)
    {
        testenv::testGuiServices().reset();
    }

    testenv::ScriptedWebService m_service;
    CUserInfoDb m_users;
    CWebApiClient m_client;
    CWebServiceImpl m_web;
};
} // namespace

TEST_F(WebServiceImplTest, TheFramesUserRecordKeepsTheAccountDetailsItDoesNotCarry)
{
    UserInfo_S full;
    full.uid = 42;
    full.token = L"tok";
    full.email = L"a@b.c";
    full.country = L"886";
    m_users.saveUser(full);

    WebUser_S user = m_web.getLastUser();
    EXPECT_EQ(42, user.uid);
    EXPECT_EQ(CString(L"tok"), user.token);
    user.uid = 0;
    user.token.Empty();
    m_web.saveUser(user);
    UserInfo_S stored;
    m_users.getLastUser(&stored);
    EXPECT_EQ(0, stored.uid);
    EXPECT_EQ(CString(L""), stored.token);
    EXPECT_EQ(CString(L"a@b.c"), stored.email);
    EXPECT_EQ(CString(L"886"), stored.country);

    m_service.answer("login", "{\"code\":0,\"access_token\":\"T\",\"user_id\":\"9\",\"VerifyAcc\":\"1\"}");
    ASSERT_TRUE(m_client.login(L"a@b.c", L"pw"));
    EXPECT_EQ(1, m_web.loginState());
    m_web.setLoginState(0);
    EXPECT_EQ(0, m_client.loginState.load());
}

TEST_F(WebServiceImplTest, AnAccountWindowNotInstalledSaysSoAndAnInstalledOneRuns)
{
    m_web.runLoginDialog();
    m_web.runNewsDialog();
    CString missing;
    loadLangString(2109, missing);
    EXPECT_EQ((std::vector<CString>{missing, missing}), testenv::testGuiServices().messages());

    for (WebWindow_E w : {kWebWindowLogin, kWebWindowDevOptions, kWebWindowSessionSync, kWebWindowNews})
        EXPECT_FALSE(m_web.hasWindow(w)) << w;

    int runs = 0;
    m_web.m_fnLoginDialog = [&runs] { ++runs; };
    EXPECT_TRUE(m_web.hasWindow(kWebWindowLogin));
    EXPECT_FALSE(m_web.hasWindow(kWebWindowNews));
    m_web.runLoginDialog();
    EXPECT_EQ(1, runs);
    EXPECT_EQ(2u, testenv::testGuiServices().messages().size());
}

TEST_F(WebServiceImplTest, ProbeReadsTheSwitchesAndADeviceIsReportedWithThisInstallationsIdentifier)
{
    m_service.serveFuncConf("TRACK_PNG: DISABLE\n");
    m_web.loadFeatureSwitches();
    EXPECT_FALSE(m_web.trackImagesEnabled());
    EXPECT_TRUE(m_web.checkNetwork());
    m_service.takeRequests();

    m_web.reportDeviceModel(L"VX-K3100P");
    const std::vector<testenv::WebRequest_S> sent = m_service.takeRequests();
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ("UpdateDevModel", sent[0].script);
    EXPECT_EQ("queryProdUpdate", sent[1].script);
    const std::string guid = sent[0].field("guid");
    EXPECT_EQ(guid, sent[1].field("guid"));
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    EXPECT_EQ(0u, guid.find(std::string(host) + "-"));
    EXPECT_EQ("VX-K3100P", sent[1].field("device"));
}
