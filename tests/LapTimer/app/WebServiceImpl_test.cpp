// The frame's web client over the real client, user store and a scripted loopback service.

#include "WebServiceImpl.h"

#include "LangString.h"
#include "SessAnaDb.h"
#include "SessListDb.h"
#include "SessionTransfer.h"
#include "WebApiClient.h"

#include "zqJsonReader.h"
#include "zqJsonValue.h"

#include "Platform/Utf.h"
#include "support/FakeGuiServices.h"
#include "support/Files.h"
#include "support/FrameStores.h"
#include "support/ScriptedWebService.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
// Exercises the frame's web object end to end: a test scripts what the service replies, calls the
// object, then reads back the requests that arrived. Effects are checked where they land, in the
// stored user, the recorded message boxes or the session list. The user database and the token
// file lie in the scripted service's own folder, so each test works on its own account data.
class WebServiceImplTest : public ::testing::Test
{
protected:
    WebServiceImplTest()
        : m_users(CString(plat::utf8ToWide(m_service.folder() + "/local_env.db").c_str()),
                  std::make_unique<CTokenFile>(m_service.folder() + "/web_token")),
          m_client(&m_users), m_web(m_client)
    {
        // The GUI services are shared between tests, so messages recorded by an earlier one would
        // spoil the counts here.
        testenv::testGuiServices().reset();
    }

    // The order of these members matters: they are constructed top down, the store takes its paths
    // from the service's folder, the client points to the store and the web object uses the
    // client.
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
    // Only uid and token are changed; the save has to merge them into the stored row, or the email
    // and country set above would be lost.
    user.uid = 0;
    user.token.Empty();
    m_web.saveUser(user);
    UserInfo_S stored;
    m_users.getLastUser(&stored);
    EXPECT_EQ(0, stored.uid);
    EXPECT_EQ(CString(L""), stored.token);
    EXPECT_EQ(CString(L"a@b.c"), stored.email);
    EXPECT_EQ(CString(L"886"), stored.country);

    // The login runs on the client, yet the web object reports it, and a state set through the web
    // object shows in the client: both use one state.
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
    // The expected text is loaded by its number, so the check does not depend on the display
    // language.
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
    // Still the two messages from before: an installed window runs its function in place of the
    // message.
    EXPECT_EQ(2u, testenv::testGuiServices().messages().size());
}

TEST_F(WebServiceImplTest, ProbeReadsTheSwitchesAndADeviceIsReportedWithThisInstallationsIdentifier)
{
    m_service.serveFuncConf("TRACK_PNG: DISABLE\n");
    m_web.loadFeatureSwitches();
    EXPECT_FALSE(m_web.trackImagesEnabled());
    EXPECT_TRUE(m_web.checkNetwork());
    // Drops the requests made so far, so that the two counted below come from the device report
    // alone.
    m_service.takeRequests();

    m_web.reportDeviceModel(L"VX-K3100P");
    const std::vector<testenv::WebRequest_S> sent = m_service.takeRequests();
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ("UpdateDevModel", sent[0].script);
    EXPECT_EQ("queryProdUpdate", sent[1].script);
    const std::string guid = sent[0].field("guid");
    EXPECT_EQ(guid, sent[1].field("guid"));
    // Zeroed and filled to one byte less than its size, so the name stays terminated even when it
    // is cut.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    EXPECT_EQ(0u, guid.find(std::string(host) + "-"));
    EXPECT_EQ("VX-K3100P", sent[1].field("device"));
}

TEST_F(WebServiceImplTest, TheUploadSendsTheAnalysisFiguresAndTheStatusUnlinksRows)
{
    const std::string ws = m_service.folder() + "/ws";
    // Done before the first row is inserted, so that the session row and the files written below
    // belong to the same workspace.
    testenv::rerootFrameStores(ws, m_service.folder() + "/data");
    UserInfo_S user;
    user.uid = 44;
    user.token = L"tok";
    m_users.saveUser(user);
    SessList_S row;
    row.raceType = RACE_DRAG;
    row.dragType = 0;
    row.uid = 44;
    // A group id other than 0, so that the unlinking at the end can be seen.
    row.gid = 900;
    row.id = CSessListDb::getInstance()->insertSession(row);
    const std::string id = std::to_string(row.id);
    {
        // The block ends this object before the upload reads the same session's analysis.
        CSessAnaDb ana(row.id, 0);
        DragCondition_S condition{};
        std::strcpy(condition.name, "0-100");
        condition.v2 = 100;
        ana.insertCondition(&condition);
    }
    testenv::writeFile(ws + "/sessions/sess_" + id + ".db", "points");
    testenv::writeFile(ws + "/sessions/upload_sana_" + id + ".db", "analysis");

    // The refusal still leaves a complete request to examine: the upload returns 0, with 301 as
    // its code and the HTTP status passed on.
    m_service.status("UploadSession", 413);
    int code = 0;
    int http = 0;
    EXPECT_EQ(m_web.uploadSession(row, code, http), 0);
    EXPECT_EQ(code, 301);
    EXPECT_EQ(http, 413);
    const auto sent = m_service.takeRequests();
    ASSERT_EQ(sent.size(), 1u);
    const std::wstring vals = plat::utf8ToWide(sent[0].field("Vals"));
    zqJsonReader_C reader;
    std::unique_ptr<zqJsonValue_C> parsed(reader.parseText(vals.c_str(), vals.size()));
    ASSERT_TRUE(parsed && parsed->getObject());
    EXPECT_EQ(std::wstring(parsed->getObject()->at(L"lapgear_ver")->getString()),
              std::to_wstring(CSessAnaDb(row.id, 0).getLapGearVersion()));
    EXPECT_EQ(std::wstring(parsed->getObject()->at(L"drag_conditions")->getString()),
              dragConditionsText(readUploadAnalysis(row).conditions));
    // The comparison above would also hold for two empty texts, so the inserted condition is
    // looked for by name.
    EXPECT_NE(std::wstring(parsed->getObject()->at(L"drag_conditions")->getString()).find(L"0-100"),
              std::wstring::npos);
    EXPECT_EQ(std::wstring(parsed->getObject()->at(L"c_ver")->getString()), L"3.99.830");

    // Level -1 for the session takes its group id from 900 to 0; the row is read again because the
    // change is checked in the store.
    m_service.answer("Session", R"({"code":0,"data":{"1":{"level":"-1"}}})");
    EXPECT_TRUE(m_web.syncSessionLevel(row));
    SessList_S after;
    CSessListDb::getInstance()->querySessionById(row.id, &after);
    EXPECT_EQ(after.gid, 0);
}
