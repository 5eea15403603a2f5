// The web client's framing, reachability, switches and account requests against a scripted
// loopback HTTPS service, with the stored user on a real local_env.db.

#include "WebApiClient.h"

#include "Download.h"

#include "RegistrySetting.h"
#include "zqJsonValue.h"

#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"
#include "support/DebugLogCapture.h"
#include "support/Files.h"
#include "support/LoopbackWebServer.h"
#include "support/ScriptedWebService.h"
#include "support/WebFieldDecrypt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>

using testenv::ScriptedWebService;
using testenv::WebRequest_S;

namespace
{
// Drives CWebApiClient against a scripted HTTPS service on the loopback and checks what it sends,
// returns and stores. A test sets a script's body with answer(), calls the client, then reads the
// record with takeRequests() or takeScripts(), which also empty it for the next check. The client
// and the test work on the same CUserInfoDb, so stored() sees what a login or log-out wrote and
// storeUser() prepares what a request will use. Service address and secret come from
// CRegistrySetting, which tests change to play an offline or badly set up client. The WebApiAnswer
// tests need no service and check the parsing alone.
class WebApiClientTest : public ::testing::Test
{
protected:
    WebApiClientTest()
        : m_users(CString(plat::utf8ToWide(m_service.folder() + "/local_env.db").c_str()),
                  std::make_unique<CTokenFile>(m_service.folder() + "/web_token")),
          m_client(&m_users)
    {}

    UserInfo_S stored()
    {
        UserInfo_S user;
        m_users.getLastUser(&user);
        return user;
    }
    // Starts from the stored user and replaces just the id and the token, so saved details such as
    // the name are kept.
    void storeUser(int uid, const wchar_t* token)
    {
        UserInfo_S user = stored();
        user.uid = uid;
        user.token = token;
        m_users.saveUser(user);
    }

    // The order of these three matters: the store's paths come from the service's folder and the
    // client holds a pointer to the store. Destruction runs in reverse, so the client goes before
    // what it points to.
    ScriptedWebService m_service;
    CUserInfoDb m_users;
    CWebApiClient m_client;
};

std::wstring wide(const std::string& text)
{
    return plat::utf8ToWide(text);
}
} // namespace

// A text counts as an answer when it parses as a JSON object. Its code is 0 when missing, null or
// a string, so "5" reads as 0, while true reads as 1 and 3.9 is cut to 3.
TEST(WebApiAnswer, CodeAndObjectRules)
{
    struct Case
    {
        const wchar_t* text;
        // With this set, "<html>" anywhere in the text refuses the answer, even inside a string of
        // otherwise valid JSON, as the last pair of cases with equal text shows.
        bool rejectHtml;
        bool ok;
        int64_t code;
    } cases[] = {
        {L"{\"data\":{}}", false, true, 0},
        {L"{\"code\":216}", false, true, 216},
        {L"{\"code\":true}", false, true, 1},
        {L"{\"code\":null}", false, true, 0},
        {L"{\"code\":\"5\"}", false, true, 0},
        {L"{\"code\":3.9}", false, true, 3},
        {L"Service unavailable", false, false, 0},
        {L"[1,2]", false, false, 0},
        {L"", false, false, 0},
        {L"{\"code\":0,\"x\":\"<html>\"}", false, true, 0},
        {L"{\"code\":0,\"x\":\"<html>\"}", true, false, 0},
        {L"", true, false, 0},
    };
    for (const Case& c : cases)
    {
        ApiAnswer_S answer;
        EXPECT_EQ(c.ok, readApiAnswer(c.text, c.rejectHtml, answer)) << c.text;
        // The code is compared for accepted answers alone, so the 0 in the refused rows is a
        // filler and no promise about the member's value.
        if (c.ok)
        {
            EXPECT_EQ(c.code, answer.code) << c.text;
        }
    }
    ApiAnswer_S answer;
    ASSERT_TRUE(
        readApiAnswer(L"{\"Name\":\"N\u00FCrburgring\",\"n\":5,\"d\":{\"1\":{\"a\":\"x\"}}}", false, answer));
    EXPECT_EQ(L"N\u00FCrburgring", answer.text("Name"));
    // text() hands out string members and does not convert: the number 5 reads as empty, the same
    // as a missing member.
    EXPECT_EQ(L"", answer.text("n"));
    EXPECT_EQ(L"", answer.text("missing"));
    EXPECT_EQ(L"x", answer.text("a", answer.member("1", answer.member("d"))));
    // Looking up a member in a missing parent must give something text() can take, so callers can
    // chain lookups without testing each level.
    EXPECT_EQ(L"", answer.text("a", answer.member("1", answer.member("missing"))));
}

// The privilege is itself a JSON text, and the member has to be the boolean true. The string
// "true", the number 1 and a fragment that lacks its opening brace all give no administrator
// rights.
TEST(WebApiAnswer, AdministratorOnlyWhenPrivilegeHoldsAdminTrue)
{
    struct Case
    {
        const wchar_t* privilege;
        bool admin;
    } cases[] = {
        {L"{\"admin\":true}", true},      {L"{\"admin\" : true, \"x\":1}", true},
        {L"{\"admin\":false}", false},    {L"admin\":true", false},
        {L"{\"user\":true}", false},      {L"", false},
        {L"{\"admin\":\"true\"}", false}, {L"{\"admin\":1}", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.admin, CWebApiClient::privilegeIsAdmin(c.privilege)) << c.privilege;
}

TEST_F(WebApiClientTest, EveryKindOfRequestIsFramedWithItsFieldsInOrder)
{
    std::wstring answer;
    ASSERT_TRUE(m_client.post(L"Country", CWebApiClient::reqClientToken, nullptr, {}, answer));
    // Passed as the last argument, this pair travels as one encrypted User field. The non-ASCII
    // letter shows which encoding is used before encryption.
    const std::wstring credentials = L"rider@example.org:p\u00E4ss";
    ASSERT_TRUE(m_client.post(L"register", CWebApiClient::reqClientToken, nullptr, {{L"Info", L"{}"}}, answer,
                              &credentials));
    EXPECT_EQ(L"{\"code\":0}", answer);
    UserInfo_S user;
    user.uid = 42;
    user.token = L"tok42";
    ASSERT_TRUE(m_client.post(L"Info", CWebApiClient::reqUser, &user, {}, answer));
    ASSERT_TRUE(m_client.post(L"PersonalTrackList", CWebApiClient::reqPersonalTrackList, &user, {}, answer));
    // No user is passed here: a general track list identifies the client, not a person.
    ASSERT_TRUE(m_client.post(L"TrackList", CWebApiClient::reqTrackList, nullptr, {{L"Date", L"x"}}, answer));

    const std::vector<WebRequest_S> sent = m_service.takeRequests();
    ASSERT_EQ(5u, sent.size());
    using Names = std::vector<std::string>;
    // names() is compared as a list, so the order counts as well as the set. The caller's own
    // fields come after the framing ones, and the credentials stand between the two, as in the
    // second request.
    EXPECT_EQ((Names{"Client_id", "Client_token", "State"}), sent[0].names());
    EXPECT_EQ((Names{"Client_id", "Client_token", "State", "User", "Info"}), sent[1].names());
    EXPECT_EQ((Names{"Client_id", "Access_Token", "State", "UserID"}), sent[2].names());
    EXPECT_EQ((Names{"Client_id", "Access_Token", "State", "UserID"}), sent[3].names());
    EXPECT_EQ((Names{"Client_id", "Access_Token", "State", "Date"}), sent[4].names());

    // The plain text of a client token is the client id, a colon and the secret.
    const std::string clientToken = "318604:" + testenv::kWebClientSecret;
    for (int i : {0, 1, 4})
    {
        // The track list request carries the same encrypted client token as the other two, but
        // under the field name that user requests use for the user's token.
        const std::string field = i == 4 ? "Access_Token" : "Client_token";
        EXPECT_EQ(clientToken,
                  testenv::decryptWebField(wide(sent[i].field(field)), wide(sent[i].field("State"))));
        EXPECT_EQ(16u, sent[i].field("State").size());
    }
    // The State takes part in the encryption and is new for each of these requests, so the same
    // client token gives a different field value each time. A constant State would make the two
    // values equal.
    EXPECT_NE(sent[0].field("State"), sent[1].field("State"));
    EXPECT_NE(sent[0].field("Client_token"), sent[1].field("Client_token"));
    EXPECT_EQ("rider@example.org:p\xC3\xA4ss",
              testenv::decryptWebField(wide(sent[1].field("User")), wide(sent[1].field("State"))));
    EXPECT_EQ("318604", sent[2].field("Client_id"));
    EXPECT_EQ("tok42", sent[2].field("Access_Token"));
    EXPECT_EQ("lmpcs", sent[2].field("State")) << "user requests carry the fixed State";
    EXPECT_EQ("42", sent[2].field("UserID"));
    // The personal list also sends the user's token, yet with a 16-character State like the client
    // requests, unlike the fixed five-character one of the Info request.
    EXPECT_EQ(16u, sent[3].field("State").size());
}

TEST_F(WebApiClientTest, OfflineOrTokenlessRequestsSendNothing)
{
    // Has an id but no token, which is enough for the client to give up before sending.
    UserInfo_S tokenless;
    tokenless.uid = 42;
    std::wstring answer;
    EXPECT_FALSE(m_client.post(L"Info", CWebApiClient::reqUser, &tokenless, {}, answer));
    // A five-character secret must stop the request on the client's side, not lead to a request
    // with an unusable token.
    CRegistrySetting::g_SetWebClientSecret(L"short");
    EXPECT_FALSE(m_client.post(L"Country", CWebApiClient::reqClientToken, nullptr, {}, answer));
    // Put back so that the failures further down have the empty address as their one cause.
    CRegistrySetting::g_SetWebClientSecret(CString(wide(testenv::kWebClientSecret).c_str()));
    // Has to come before checkNetwork(), which sends a request of its own and would fill the
    // record.
    EXPECT_TRUE(m_service.takeRequests().empty());

    EXPECT_TRUE(m_client.checkNetwork());
    CRegistrySetting::g_SetWebServiceUrl(L"");
    EXPECT_FALSE(m_client.checkNetwork());
    EXPECT_FALSE(m_client.login(L"rider@example.org", L"pw"));
    // The one script is from the first checkNetwork(). With the address cleared, neither the
    // second check nor the login reached the service.
    EXPECT_EQ(std::vector<std::string>{"queryProdUpdate"}, m_service.takeScripts());
}

TEST_F(WebApiClientTest, APlainHttpServiceAddressGetsNothingAtAll)
{
    // A plain-http server that counts whatever reaches it, named as the service and its storage.
    testenv::CountingPlainServer counting;
    testenv::LoopbackWebServer& plain = counting.web();
    // Gives the user requests a token to send; without it they would fail for lack of a token and
    // prove nothing about the address.
    storeUser(42, L"tok-secret");
    // URL schemes ignore case, so a check that compares just the lower-case form would let the
    // second address through.
    for (const std::string scheme : {"http://", "HTTP://"})
    {
        SCOPED_TRACE(scheme);
        const std::wstring base = wide(scheme + "127.0.0.1:" + std::to_string(plain.port()));
        CRegistrySetting::g_SetWebServiceUrl(CString(base.c_str()));
        CRegistrySetting::g_SetWebStorageUrl(CString(base.c_str()));
        const UserInfo_S user = stored();
        std::wstring answer;
        EXPECT_FALSE(m_client.checkNetwork());
        EXPECT_FALSE(m_client.login(L"rider@example.org", L"pw"));
        EXPECT_FALSE(m_client.post(L"Info", CWebApiClient::reqUser, &user, {}, answer));
        EXPECT_FALSE(m_client.post(L"Country", CWebApiClient::reqClientToken, nullptr, {}, answer));
        EXPECT_EQ(m_client.getUserSessionCount(), CWebApiClient::kNoAnswer);
        // The free functions postFields() and downloadToFile() are called directly too, since the
        // rule must hold below the client class and not just in its methods.
        EXPECT_FALSE(postFields(base + L"/API/queryProdUpdate.php", {{L"prod", L"LMPC"}}, 5, &answer));
        m_client.loadFeatureSwitches();
        const std::string target = m_service.folder() + "/fetched.db";
        EXPECT_FALSE(downloadToFile(base + L"/files/a.db", wide(target), {}, nullptr));
        // A refused download may not even leave an empty target file behind.
        EXPECT_FALSE(std::filesystem::exists(target));
    }
    EXPECT_EQ(counting.arrived(), 0) << "a request reached the plain-http server";
    // The same server is reached when a caller allows plain http for a public file.
    DownloadOptions_S open;
    // The permission is given per call through the options; the default, used in the loop above,
    // refuses plain http.
    open.allowPlainHttp = true;
    EXPECT_TRUE(
        downloadToFile(plain.url("/tile.bin"), wide(m_service.folder() + "/tile.bin"), {}, nullptr, open));
    // Exactly one arrival also shows that the counter works, which gives the zero above its
    // meaning.
    EXPECT_EQ(counting.arrived(), 1);
}

// Reachability asks whether an HTTP exchange took place, not whether it made sense: a body that is
// no JSON counts, and so does a 404.
TEST_F(WebApiClientTest, AnyCompletedExchangeMeansReachable)
{
    m_service.answer("queryProdUpdate", "not json at all");
    EXPECT_TRUE(m_client.checkNetwork());
    // A service address whose scripts all answer 404.
    CRegistrySetting::g_SetWebServiceUrl(CString((m_service.loopback().url("/nothing-here")).c_str()));
    EXPECT_TRUE(m_client.checkNetwork());
    // Uses https, so the failure comes from the connection: nothing is expected to listen on port
    // 1.
    CRegistrySetting::g_SetWebServiceUrl(L"https://127.0.0.1:1");
    EXPECT_FALSE(m_client.checkNetwork());
}

// No switch file is served for the first load, and both features stay on. The second load changes
// just the switch that the file disables.
TEST_F(WebApiClientTest, FeatureSwitchesComeFromTheStorageOrStayOn)
{
    m_client.loadFeatureSwitches();
    EXPECT_TRUE(m_client.trackPngEnabled());
    EXPECT_TRUE(m_client.userLoginEnabled());
    m_service.serveFuncConf("TRACK_PNG: DISABLE\r\nUSER_LOGIN: ENABLE\r\n");
    m_client.loadFeatureSwitches();
    EXPECT_FALSE(m_client.trackPngEnabled());
    EXPECT_TRUE(m_client.userLoginEnabled());
}

// Each step's request, the login state and stored user after it, and the scripts sent.
TEST_F(WebApiClientTest, AccountRequestsMoveTheLoginStateAndTheStoredUser)
{
    // Created before the first step, so that the search for tokens at the end covers the log text
    // of all steps.
    testenv::DebugLogCapture log;
    // The steps run on one client and one store, so each starts from the state, user and token the
    // step before it left. Moving or inserting a step changes what the following ones must expect.
    struct Step
    {
        const char* what;
        std::function<bool(CWebApiClient&)> call;
        // Empty when the step must send nothing; the loop then sets no answer and expects an empty
        // record.
        std::string script;
        std::string body;
        bool result;
        // After a login it is 2 when VerifyAcc is missing or the number 0, and 1 when it is the
        // string "0". A refused login, renewal or details request gives 0. Details with code 0 but
        // no record return false and still set 1, so result and state have to be checked
        // separately.
        int state;
        int uid;
        // A refused renewal drops the login state to 0 but keeps the token: T4-SECRET stays stored
        // through the failed steps until the log-out clears it.
        const wchar_t* token;
    };
    // Points back at the loopback service, so the details step really fetches a picture. The query
    // part checks that "?s=1" does not end up in the saved file's name.
    const std::string picture = plat::wideToUtf8(m_service.loopback().url("/files/me.png?s=1"));
    const Step steps[] = {
        {"refused login", [](CWebApiClient& c) { return c.login(L"a@b.c", L"pw"); }, "login", "{\"code\":3}",
         false, 0, 0, L""},
        // An accepted login whose answer lacks the token or the user is no login: nothing stored.
        {"login answer without its token", [](CWebApiClient& c) { return c.login(L"a@b.c", L"pw"); }, "login",
         "{\"code\":0,\"user_id\":\"42\",\"VerifyAcc\":\"1\"}", false, 0, 0, L""},
        {"login answer without its user", [](CWebApiClient& c) { return c.login(L"a@b.c", L"pw"); }, "login",
         "{\"code\":0,\"access_token\":\"T0-SECRET\",\"VerifyAcc\":\"1\"}", false, 0, 0, L""},
        {"216 accepted, no VerifyAcc", [](CWebApiClient& c) { return c.login(L"a@b.c", L"pw"); }, "login",
         "{\"code\":216,\"access_token\":\"T1-SECRET\",\"user_id\":\"123\"}", true, 2, 123, L"T1-SECRET"},
        {"VerifyAcc as a number", [](CWebApiClient& c) { return c.login(L"a@b.c", L"pw"); }, "login",
         "{\"code\":0,\"access_token\":\"T2-SECRET\",\"user_id\":\"42\",\"VerifyAcc\":0}", true, 2, 42,
         L"T2-SECRET"},
        {"VerifyAcc a string", [](CWebApiClient& c) { return c.login(L"a@b.c", L"pw"); }, "login",
         "{\"code\":0,\"access_token\":\"T3-SECRET\",\"user_id\":\"42\",\"VerifyAcc\":\"0\"}", true, 1, 42,
         L"T3-SECRET"},
        {"details", [](CWebApiClient& c) { return c.getUserInfo(); }, "Info",
         "{\"code\":0,\"data\":{\"1\":{\"gender\":\"1\",\"Account\":\"a@b.c\",\"Name\":\"J\\u00fcrgen\","
         "\"locate\":\"886\",\"language\":\"DE\",\"icon\":\"" +
             picture + "\"}}}",
         true, 1, 42, L"T3-SECRET"},
        {"token valid", [](CWebApiClient& c) { return c.checkToken(); }, "checkToken", "{\"code\":0}", true,
         1, 42, L"T3-SECRET"},
        {"token page", [](CWebApiClient& c) { return c.checkToken(); }, "checkToken", "<html>{\"code\":0}",
         false, 1, 42, L"T3-SECRET"},
        {"renewed", [](CWebApiClient& c) { return c.renewToken(); }, "RenewToken",
         "{\"code\":0,\"access_token\":\"T4-SECRET\"}", true, 1, 42, L"T4-SECRET"},
        {"renewal refused", [](CWebApiClient& c) { return c.renewToken(); }, "RenewToken", "{\"code\":7}",
         false, 0, 42, L"T4-SECRET"},
        // A renewal answer without the new token keeps the old one rather than erase it.
        {"renewal answer without its token", [](CWebApiClient& c) { return c.renewToken(); }, "RenewToken",
         "{\"code\":0}", false, 0, 42, L"T4-SECRET"},
        {"verify mail", [](CWebApiClient& c) { return c.sendEmailVerify(); }, "SendEmailVerify",
         "{\"code\":209}", true, 0, 42, L"T4-SECRET"},
        {"details refused", [](CWebApiClient& c) { return c.getUserInfo(); }, "Info", "{\"code\":1}", false,
         0, 42, L"T4-SECRET"},
        // Details without their record leave the stored ones (checked at the end) as they were.
        {"details answer without its record", [](CWebApiClient& c) { return c.getUserInfo(); }, "Info",
         "{\"code\":0,\"data\":{}}", false, 1, 42, L"T4-SECRET"},
        {"details answer without data", [](CWebApiClient& c) { return c.getUserInfo(); }, "Info",
         "{\"code\":0,\"1\":{\"Name\":\"X\"}}", false, 1, 42, L"T4-SECRET"},
        {"logout refused still logs out",
         [](CWebApiClient& c) {
             // logout() takes no account of the refusal code 99: state, id and token are cleared
             // all the same. The lambda returns true just to fit the table's signature.
             c.logout();
             return true;
         },
         "logout", "{\"code\":99}", true, 0, 0, L""},
        {"renewal without a token", [](CWebApiClient& c) { return c.renewToken(); }, "", "", false, 0, 0,
         L""},
    };
    for (const Step& s : steps)
    {
        if (!s.script.empty())
            m_service.answer(s.script, s.body);
        EXPECT_EQ(s.result, s.call(m_client)) << s.what;
        EXPECT_EQ(s.state, m_client.loginState.load()) << s.what;
        const UserInfo_S user = stored();
        EXPECT_EQ(s.uid, user.uid) << s.what;
        EXPECT_EQ(CString(s.token), user.token) << s.what;
        const std::vector<std::string> scripts = m_service.takeScripts();
        // Comparing the whole list also catches extra requests, such as a silent retry or a second
        // script sent behind the first.
        EXPECT_EQ(s.script.empty() ? std::vector<std::string>{} : std::vector<std::string>{s.script}, scripts)
            << s.what;
    }
    // The details survived the log-out (only uid and token are cleared) and the picture came.
    const UserInfo_S user = stored();
    // These values come from the one successful details step. The later answers without a record,
    // one of them with the name "X" in the wrong place, must not have replaced them.
    EXPECT_EQ(1, user.gender);
    EXPECT_EQ(CString(L"J\u00FCrgen"), user.name);
    EXPECT_EQ(CString(L"a@b.c"), user.email);
    EXPECT_EQ(CString(L"886"), user.country);
    EXPECT_EQ(CString(L"DE"), user.language);
    // The file is named after the user id, 42, with the extension taken from the picture's
    // address.
    EXPECT_EQ("bytes of me.png", testenv::readAll(plat::localAppDataFolder() + "/Lapmira/42.png"));

    // No token reached the database (journal or WAL included) or the debug log.
    const std::string db = m_service.folder() + "/local_env.db";
    const std::string files =
        testenv::readAll(db) + testenv::readAll(db + "-wal") + testenv::readAll(db + "-journal");
    // The scripted tokens, T0 to T4, all contain this word, so one search finds a leak of any of
    // them.
    EXPECT_EQ(std::string::npos, files.find("SECRET"));
    EXPECT_EQ(std::wstring::npos, log.text().find(L"SECRET"));
}

TEST_F(WebApiClientTest, WithLoginSwitchedOffOnlyTheVerificationMailAndLogoutAreSent)
{
    m_service.serveFuncConf("USER_LOGIN: DISABLE\n");
    m_client.loadFeatureSwitches();
    ASSERT_FALSE(m_client.userLoginEnabled());
    // With a token stored, the failures below come from the switch and not from a missing token.
    storeUser(42, L"tok");
    // Set by hand so the check after login() shows that a switched-off login still resets the
    // state to 0.
    m_client.loginState = 1;
    CString id, token;
    EXPECT_FALSE(m_client.login(L"a", L"b"));
    EXPECT_EQ(0, m_client.loginState.load());
    EXPECT_EQ(CWebApiClient::kNoAnswer, m_client.registerAccount(L"a", L"b", L"n", 1, L"886", L"EN"));
    EXPECT_FALSE(m_client.adminLogin(L"a", L"b", id, token));
    EXPECT_FALSE(m_client.checkToken());
    EXPECT_FALSE(m_client.renewToken());
    EXPECT_FALSE(m_client.getUserInfo());
    m_client.sendEmailVerify();
    m_client.logout();
    // Log-out stays possible with the switch off, so a user who was logged in before can still
    // leave.
    EXPECT_EQ((std::vector<std::string>{"SendEmailVerify", "logout"}), m_service.takeScripts());
}

TEST_F(WebApiClientTest, SignUpSendsItsInfoEscapedAndAdminLoginReadsThePrivilege)
{
    m_service.answer("register", "{\"code\":204}");
    // The service's code comes back as it is, here 204, rather than as a plain success or failure.
    EXPECT_EQ(204, m_client.registerAccount(L"a@b.c", L"pw", L"Max \"Mad\" M\u00FCller", 1, L"49", L"DE"));
    std::vector<WebRequest_S> sent = m_service.takeRequests();
    ASSERT_EQ(1u, sent.size());
    // Info is a JSON text inside a form field. The quotes in the name must be escaped or they
    // would end the string early, and the gender is sent as the string "1", not as a number.
    EXPECT_EQ("{\"uid\":\"0\",\"Name\":\"Max \\\"Mad\\\" M\xC3\xBCller\",\"gender\":\"1\",\"locate\":\"49\","
              "\"language\":\"DE\"}",
              sent[0].field("Info"));

    // The privilege is JSON inside a JSON string, hence the double escaping: after one parse its
    // value is {"admin":true}, which is then parsed again.
    m_service.answer("admlogin", "{\"code\":0,\"access_token\":\"adm\",\"user_id\":\"7\",\"privilege\":"
                                 "\"{\\\"admin\\\":true}\"}");
    CString id, token;
    EXPECT_TRUE(m_client.adminLogin(L"root", L"pw", id, token));
    EXPECT_EQ(CString(L"7"), id);
    EXPECT_EQ(CString(L"adm"), token);
    EXPECT_EQ(0, stored().uid) << "the stored user is not touched";

    m_service.answer("Country", "{\"data\":{\"1\":{\"code\":\"886\"},\"2\":{\"code\":\"49\"}}}");
    std::unique_ptr<zqJsonValue_C> countries = m_client.getCountryList();
    ASSERT_TRUE(countries);
    EXPECT_EQ(2u, countries->getObject()->size());
    // An array in place of the data object gives a null pointer, so callers must test the result
    // before using it.
    m_service.answer("Country", "{\"data\":[1,2]}");
    EXPECT_FALSE(m_client.getCountryList());
}

TEST_F(WebApiClientTest, AccountPictureKeepsOnlyAPictureExtensionFromTheAddressPath)
{
    testenv::DebugLogCapture log;
    const std::string folder = plat::localAppDataFolder() + "/Lapmira";
    std::filesystem::remove_all(folder);
    // The extension is taken from the path after query and fragment are cut off, and is put in
    // lower case: "/files/X.JPG#top" gives 42.jpg. A name without a dot, such as "/files/png", has
    // no extension and is refused like .exe.
    struct Case
    {
        std::string path;
        const char* saved; // null: nothing saved
    } cases[] = {
        {"/files/x.png?s=1", "42.png"}, {"/files/x.jpeg", "42.jpeg"}, {"/files/X.JPG#top", "42.jpg"},
        {"/files/x.exe", nullptr},      {"/files/png", nullptr},
    };
    for (const Case& c : cases)
    {
        // Emptied for each case, so that a picture saved by the case before cannot pass for this
        // one's.
        std::filesystem::remove_all(folder);
        m_client.downloadUserPicture(42, m_service.loopback().url(c.path));
        if (c.saved)
        {
            EXPECT_TRUE(std::filesystem::exists(folder + "/" + c.saved)) << c.path;
        }
        // Looks for any file, not just the expected name, so a refused picture stored under some
        // other name is found too.
        const bool any = std::filesystem::exists(folder) && !std::filesystem::is_empty(folder);
        EXPECT_EQ(c.saved != nullptr, any) << c.path;
    }
    // A relative path is no address to fetch from and must not be taken for a local file name
    // either.
    m_client.downloadUserPicture(42, L"../42.png");
    EXPECT_FALSE(std::filesystem::exists(folder) && !std::filesystem::is_empty(folder));
    const std::wstring text = log.text();
    EXPECT_NE(std::wstring::npos, text.find(L"Download user picture ... [success]\n"));
    EXPECT_NE(std::wstring::npos, text.find(L"Download user picture ... [fail]\n"));
}

TEST_F(WebApiClientTest, ProductQueriesSendTheModelsCodeAndReadTheirMembers)
{
    // Old values make the difference visible between a result that was overwritten with an empty
    // text and one that was left alone.
    std::wstring version = L"old", checksum = L"old";
    m_service.answer("queryProdUpdate", "{\"application\":{\"ver\":\"2.1.0\",\"chksum\":\"AB12\"}}");
    EXPECT_TRUE(m_client.queryAppUpdate(version, checksum));
    EXPECT_EQ(L"2.1.0", version);
    EXPECT_EQ(L"AB12", checksum);
    // An empty object is a valid answer: the call succeeds and the missing members read as empty,
    // so the earlier 2.1.0 is gone afterwards.
    m_service.answer("queryProdUpdate", "{}");
    EXPECT_TRUE(m_client.queryAppUpdate(version, checksum));
    EXPECT_EQ(L"", version);
    version = L"kept";
    // The comma before the closing brace makes this invalid JSON. The call fails and must leave
    // the caller's values as they were.
    m_service.answer("queryProdUpdate", "{\"application\":{\"ver\":\"2.1.0\",}");
    EXPECT_FALSE(m_client.queryAppUpdate(version, checksum));
    EXPECT_EQ(L"kept", version);

    m_service.answer("queryProdUpdate", "{\"trackmap\":\"20260501\",\"trackmap_Chk\":\"CD34\"}");
    // An empty model reads the version and checksum from the top level of the answer; a named
    // model expects an object of its own.
    EXPECT_TRUE(m_client.queryDevTrackMapUpdate(version, checksum, L""));
    EXPECT_EQ(L"20260501", version);
    EXPECT_EQ(L"CD34", checksum);
    EXPECT_TRUE(m_client.queryDevTrackMapUpdate(version, checksum, L"VX-K3100P"));
    EXPECT_EQ(L"", version) << "a text where the model's object belongs reads empty";
    // Drops the requests recorded so far, so the two calls below are the two entries counted.
    m_service.takeRequests();
    EXPECT_TRUE(m_client.queryDevTrackMapUpdate(version, checksum, L"VX-K3100P2"));
    EXPECT_TRUE(m_client.queryDevTrackMapUpdate(version, checksum, L"VX-K3100P "));
    std::vector<WebRequest_S> maps = m_service.takeRequests();
    ASSERT_EQ(2u, maps.size());
    EXPECT_EQ("3100P2", maps[0].field("prod"));
    EXPECT_EQ("DevTrackMap", maps[1].field("prod")) << "a trailing blank makes another model";

    FwVersionChecksum single;
    DevFwVersions logger;
    DevFwUpdateInfo parts;
    // Set beforehand because the answer names no wifi part; the last check on parts relies on it.
    parts.wifiVersion = L"w1";
    m_service.answer("queryProdUpdate",
                     "{\"FW\":{\"ver\":\"1.2\",\"chksum\":\"EE\"},\"BL_Ver\":\"b\",\"AP_Ver\":"
                     "\"a\",\"FW_Ver\":\"f\",\"FONT_Ver\":\"7\",\"FONT_Chk\":\"F7\"}");
    EXPECT_TRUE(m_client.queryDevFirmwareUpdate(L"VX-K3100P2", &single, nullptr, nullptr));
    EXPECT_EQ(L"1.2", single.version);
    // This model needs the logger result, which is null here. The call fails without a request,
    // which is why three requests and not four are counted below.
    EXPECT_FALSE(m_client.queryDevFirmwareUpdate(L"HB-7500RR", &single, nullptr, &parts));
    EXPECT_TRUE(m_client.queryDevFirmwareUpdate(L"HB-7500RR", nullptr, &logger, nullptr));
    EXPECT_EQ(L"b", logger.blVersion);
    // For this model apVersion is filled from FW_Ver, "f", and not from AP_Ver, "a". The parts
    // result below takes its apVersion from AP_Ver, so the two must not be merged.
    EXPECT_EQ(L"f", logger.apVersion);
    // The lower-case name is not one with its own product code, so it goes out as the general
    // "DevModel" with the name in a second field.
    EXPECT_TRUE(m_client.queryDevFirmwareUpdate(L"vx-k3100", nullptr, nullptr, &parts));
    EXPECT_EQ(L"a", parts.apVersion);
    EXPECT_EQ(L"7", parts.fontVersion);
    EXPECT_EQ(L"w1", parts.wifiVersion) << "parts the answer does not name are left alone";

    const std::vector<WebRequest_S> sent = m_service.takeRequests();
    ASSERT_EQ(3u, sent.size());
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"prod", "3100P2"}}), sent[0].fields);
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"prod", "7500RR"}}), sent[1].fields);
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"prod", "DevModel"}, {"model", "vx-k3100"}}),
              sent[2].fields);
}

TEST_F(WebApiClientTest, NewsCountAndDeviceReports)
{
    // The count is plain text, read as a leading number: blanks before it are skipped, text after
    // it is ignored, and a body that does not start with a number gives 0.
    struct Case
    {
        const char* answer;
        int count;
    } cases[] = {{"12", 12}, {"12 words", 12}, {"  7", 7}, {"", 0}, {"x12", 0}};
    for (const Case& c : cases)
    {
        m_service.answer("queryNewsCnt", c.answer);
        EXPECT_EQ(c.count, m_client.queryNewsCount(L"DE")) << c.answer;
    }
    m_service.takeRequests();
    m_client.reportDeviceModel(L"host-ZX40017", L"VX-K3100P");
    m_client.reportDeviceCollect(L"host-ZX40017", L"VX-K3100P");
    const std::vector<WebRequest_S> sent = m_service.takeRequests();
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ("UpdateDevModel", sent[0].script);
    EXPECT_EQ(
        (std::vector<std::pair<std::string, std::string>>{{"guid", "host-ZX40017"}, {"device", "VX-K3100P"}}),
        sent[0].fields);
    // The collect report sends the same two fields as the model report with a prod field in front,
    // and the order is part of the comparison.
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{
                  {"prod", "LapmiraDeviceCollect"}, {"guid", "host-ZX40017"}, {"device", "VX-K3100P"}}),
              sent[1].fields);

    // The news count depends on the web site address, a setting apart from the web service
    // address. When it is empty the answer is 0 and nothing is sent.
    CRegistrySetting::g_SetWebSiteAddress(L"");
    EXPECT_EQ(0, m_client.queryNewsCount(L"DE"));
    EXPECT_TRUE(m_service.takeRequests().empty());
}

namespace
{
// One track of an answer: every member a JSON string; `changes` replace or add members.
std::string trackJson(int id, const std::map<std::string, std::string>& changes)
{
    // Values are pasted between quotes as they are, so a value that is itself JSON has to bring
    // its inner quotes already escaped, as boundary does.
    std::map<std::string, std::string> members = {
        {"id", std::to_string(id)}, {"uid", "5"}, {"status", "1"}, {"shared", "1"}, {"type", "circuit"},
        {"CountryCode", "IT"}, {"timezone", "60"}, {"Label", "Monza"}, {"lat", "45.62"}, {"lon", ""},
        {"BCNXFile", "https://storage/monza.bcnx"}, {"boundary", "{\\\"LBLat\\\":45.6}"},
        {"description", "fast"}, {"uDate", "1700000000"}, {"expire", "0"}, {"cDate", "1600000000"},
        {"Name", ""}};
    for (const auto& [key, value] : changes)
        members[key] = value;
    std::string json;
    // The map gives its members sorted by key, so the JSON does not follow the order of the table
    // above.
    for (const auto& [key, value] : members)
        json += (json.empty() ? "{\"" : ",\"") + key + "\":\"" + value + "\"";
    return json + "}";
}

// Builds data as an object keyed by position, not as an array: two tracks a and b give
// "1":a,"2":b. The lookup by id depends on the key "1".
std::string listJson(const std::vector<std::string>& tracks)
{
    std::string data;
    for (size_t i = 0; i < tracks.size(); ++i)
        data += (i ? "," : "") + ("\"" + std::to_string(i + 1) + "\":") + tracks[i];
    return "{\"code\":0,\"data\":{" + data + "}}";
}
} // namespace

TEST_F(WebApiClientTest, TrackListsFillOneRecordPerMemberInTheirOrder)
{
    const std::map<std::string, std::string> names = {
        {"Name", "{\\\"GREEN\\\":\\\"g\\\",\\\"EN\\\":\\\"Autodromo\\\",\\\"IT\\\":\\\"x\\\"}"}};
    std::vector<std::string> many;
    // Enough entries to expose a cap or a sort by text. Sorted as text, the key "999" would come
    // last, but the record expected at the end is 1500.
    for (int i = 1; i <= 1500; ++i)
        many.push_back(trackJson(i, names));
    m_service.answer("TrackList", listJson(many));
    const std::vector<TrackMap_S> tracks = m_client.getUpdatedTrackList(0);
    ASSERT_EQ(1500u, tracks.size());
    EXPECT_EQ(1500, tracks.back().mapId);
    const TrackMap_S& t = tracks.front();
    EXPECT_EQ(1, t.mapId);
    EXPECT_EQ(5, t.uid);
    EXPECT_EQ(1, t.trackType) << "official whatever shared says";
    EXPECT_EQ(1, t.status);
    EXPECT_EQ(CString(L"circuit"), t.type);
    EXPECT_EQ(CString(L"IT"), t.countryCode);
    EXPECT_EQ(60, t.timezone);
    EXPECT_EQ(CString(L"Monza"), t.sName);
    // The full name keeps the whole JSON text with its languages; parsing the answer takes off
    // just one level of escaping.
    EXPECT_EQ(CString(L"{\"GREEN\":\"g\",\"EN\":\"Autodromo\",\"IT\":\"x\"}"), t.fName);
    EXPECT_DOUBLE_EQ(45.62, t.lat);
    // The answer holds an empty string for lon, which reads as 0 and does not make the record
    // invalid.
    EXPECT_DOUBLE_EQ(0.0, t.lon);
    EXPECT_EQ(CString(L"https://storage/monza.bcnx"), t.bcnxUrl);
    EXPECT_EQ(CString(L"{\"LBLat\":45.6}"), t.boundary);
    EXPECT_EQ(CString(L"fast"), t.description);
    EXPECT_EQ(1700000000, t.updateDate);
    EXPECT_EQ(1600000000, t.createDate);
    const std::vector<WebRequest_S> sent = m_service.takeRequests();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("Timestamp", sent[0].field("Filter"));
    EXPECT_EQ("0", sent[0].field("FilterValue"));

    // No tracks, an array for data, a refusal code and an HTML page all give an empty list, so a
    // caller cannot tell a failure from "nothing new".
    for (const char* answer : {"{\"code\":0,\"data\":{}}", "{\"code\":0,\"data\":[1]}",
                               "{\"code\":1,\"data\":{}}", "<html>{\"code\":0}</html>"})
    {
        m_service.answer("TrackList", answer);
        EXPECT_TRUE(m_client.getUpdatedTrackList(1700000000).empty()) << answer;
    }
}

TEST_F(WebApiClientTest, ATrackByIdOrOfTheUserIsMarkedAsAUserTrackWithItsEnglishName)
{
    TrackMap_S track;
    // Ids of 0 and below are turned down before a request is made, as the empty record shows.
    EXPECT_FALSE(m_client.getTrackById(0, track));
    EXPECT_FALSE(m_client.getTrackById(-1, track));
    EXPECT_TRUE(m_service.takeRequests().empty());

    // The name is "*" plus the English entry of Name, or plus Label when there is no such entry or
    // Name is not JSON, hence "*Monza". The track type is 2 when shared is "1" and 3 for the "0"
    // and "2" used here.
    struct Case
    {
        std::map<std::string, std::string> changes;
        const wchar_t* fName;
        int trackType;
    } cases[] = {
        {{{"Name", "{\\\"GREEN\\\":\\\"g\\\",\\\"EN\\\":\\\"Autodromo\\\"}"}}, L"*Autodromo", 2},
        {{{"Name", "{\\\"IT\\\":\\\"x\\\"}"}, {"shared", "0"}}, L"*Monza", 3},
        {{{"Name", "not json"}, {"shared", "2"}}, L"*Monza", 3},
    };
    for (const Case& c : cases)
    {
        m_service.answer("TrackList", listJson({trackJson(77, c.changes)}));
        track = TrackMap_S();
        // The answer says status "1", so the 9 survives only if the lookup leaves this field to
        // the caller.
        track.status = 9;
        track.trackHeading = 12.5;
        ASSERT_TRUE(m_client.getTrackById(77, track)) << c.fName;
        EXPECT_EQ(CString(c.fName), track.fName) << c.fName;
        EXPECT_EQ(c.trackType, track.trackType) << c.fName;
        EXPECT_EQ(9, track.status) << "not read by id";
        EXPECT_EQ(12.5, track.trackHeading);
        // The answer does carry a description, "fast", but the lookup by id does not copy it.
        EXPECT_EQ(CString(), track.description);
    }
    // The id matches but the record sits under "2". The lookup takes the member "1" and does not
    // search the others, so it fails.
    m_service.answer("TrackList", "{\"code\":0,\"data\":{\"2\":" + trackJson(77, {}) + "}}");
    EXPECT_FALSE(m_client.getTrackById(77, track));
    EXPECT_EQ("77", m_service.takeRequests().back().field("FilterValue"));

    storeUser(42, L"tok");
    // The second track has status -1 and is left out of the result, so ids 1 and 3 remain in their
    // order.
    m_service.answer("PersonalTrackList",
                     listJson({trackJson(1, {}), trackJson(2, {{"status", "-1"}}), trackJson(3, {})}));
    const std::vector<TrackMap_S> mine = m_client.getPersonalTrackList();
    ASSERT_EQ(2u, mine.size());
    EXPECT_EQ(1, mine[0].mapId);
    EXPECT_EQ(3, mine[1].mapId);
    const WebRequest_S sent = m_service.takeRequests().back();
    EXPECT_EQ((std::vector<std::string>{"Client_id", "Access_Token", "State", "UserID", "Filter"}),
              sent.names());
    EXPECT_EQ("tok", sent.field("Access_Token"));
    EXPECT_EQ(16u, sent.field("State").size());
}
