// The session rows as the service sends and takes them, and the count, upload and status
// requests against a scripted loopback HTTPS service with real stores in a temp workspace.

#include "SessionTransfer.h"
#include "WebApiClient.h"

#include "SessListDb.h"
#include "zqJsonReader.h"
#include "zqJsonValue.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/FrameStores.h"
#include "support/ScriptedWebService.h"
#include "support/SignedInUser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using testenv::ScriptedWebService;

namespace
{
// One member of a download answer read as the client reads it.
DownloadedSession_S readEntry(const std::string& memberJson)
{
    // The wrapper gives the member the key "1" inside "data" of an answer with code 0, so a case
    // needs to spell out only its own fields.
    ApiAnswer_S answer;
    EXPECT_TRUE(readApiAnswer(plat::utf8ToWide("{\"code\":0,\"data\":{\"1\":" + memberJson + "}}"), false, answer));
    // Looked up from the outside in: "data" first, then "1" inside it. The EXPECT above does not
    // stop the helper, so text that fails to parse still reaches this line after it is reported.
    return readDownloadedSession(answer, answer.member("1", answer.member("data")));
}

// The value-initialised struct keeps the remaining values at 0, which the upload text below shows
// as condi_3. It also supplies the name's terminator: strncpy copies at most one byte less than
// the array, so a long name is cut but still ends in a zero.
DragCondition_S condition(const char* name, double v1, double v2)
{
    DragCondition_S c{};
    std::strncpy(c.name, name, sizeof c.name - 1);
    c.v1 = v1;
    c.v2 = v2;
    return c;
}

// Takes ownership of the tree that the reader returns. The tree outlives the local reader, and
// callers test the pointer before they look inside, so unreadable text ends as a failed assertion.
std::unique_ptr<zqJsonValue_C> parse(const std::wstring& text)
{
    zqJsonReader_C reader;
    return std::unique_ptr<zqJsonValue_C>(reader.parseText(text.c_str(), text.size()));
}

// A qualifying row that uploads as "Circuit" with no drag keys. The fractions (.5, .25, .75) are
// exact in binary, so sixteen printed decimals end in zeros and can be compared as text. The
// quotes in desc are there to exercise the escaping. The id 5 also names the files that the upload
// test writes.
SessList_S circuitRow()
{
    SessList_S row;
    row.id = 5;
    row.mapId = 7;
    row.sName = L"Track";
    row.timezone = 480;
    row.desc = L"N \"q\"";
    row.startTime = 1700000000;
    row.duration = 100.5;
    row.distance = 2000.25;
    row.maxSpd = 150.75;
    row.devModel = 1;
    row.nHz = 20;
    row.minValidLapTime = 30;
    row.raceType = RACE_QUALIFY;
    row.dragType = 0;
    row.laps = 9;
    row.bestLapNo = 3;
    row.bestLapTime = 83.5;
    return row;
}
} // namespace

// The drag type decides the race type: "-1" gives 2, the other values give 4, and "0" and "1"
// change places on the way in. 83.4567 s rounds to 01:23.457, whereas a duration of 3725.9 s (3600
// + 120 + 5.9) drops its fraction and reads 1:02:05. 90061.5 s is one day, one hour, one minute
// and 1.5 s, so the day appears in front. Missing times read as zero.
TEST(SessionTransfer, DownloadedMembersBecomeRows)
{
    struct Case_S
    {
        const char* json;
        int dragType;
        int raceType;
        const wchar_t* bestLap;
        const wchar_t* total;
        const wchar_t* desc;
        int devModel;
    } cases[] = {
        {R"({"drag_type":"-1","BestLapTime":"83.4567","duration":"3725.9","log_model":"VX-K3100","Note":""})", -1, 2,
         L"01:23.457", L"1:02:05", L"", 1},
        {R"({"drag_type":"0","BestLapTime":"90061.5","log_model":"X-1","Note":""})", 1, 4, L"1 01:01:01.500",
         L"0:00:00", L"X-1", -1},
        {R"({"drag_type":"1","log_model":"X-1","Note":"N"})", 0, 4, L"00:00.000", L"0:00:00", L"N (X-1)", -1},
        {R"({"drag_type":"2","log_model":7})", 2, 4, L"00:00.000", L"0:00:00", L"", -1},
    };
    // A known log_model becomes devModel 1 and leaves desc alone. The unknown "X-1" gives -1 and
    // is kept in desc instead, by itself when the note is empty and in brackets after the note "N"
    // otherwise. A log_model that is a number and not a string adds nothing.
    for (const Case_S& c : cases)
    {
        SCOPED_TRACE(c.json);
        const SessList_S row = readEntry(c.json).row;
        EXPECT_EQ(row.dragType, c.dragType);
        EXPECT_EQ(row.raceType, c.raceType);
        EXPECT_EQ(row.strBestLapTime, CString(c.bestLap));
        EXPECT_EQ(row.strTotalTime, CString(c.total));
        EXPECT_EQ(row.desc, CString(c.desc));
        EXPECT_EQ(row.devModel, c.devModel);
        EXPECT_EQ(row.respCode, -1);
    }

    // The numbers arrive as quoted strings. The start has a trailing "x" to show that reading
    // stops after the leading digits, and distance and MaxSpd come through unchanged although unit
    // is "1".
    const DownloadedSession_S full = readEntry(
        R"({"id":"901","uid":"44","timezone":"-60","start":"1700000000x","track_id":"12","track_name":"My-Ring",)"
        R"("unit":"1","distance":"1234.5","MaxSpd":"201.25","Laps":"7","BestLap":"3","log_minLapTime":"25",)"
        R"("log_freq":"20","SessFile":"https://h/s.db","AnaFile":"https://h/a.db"})");
    // The service's id stays as text beside the row; it is not the id of a row in the local store.
    EXPECT_EQ(full.serviceId, L"901");
    EXPECT_EQ(full.row.uid, 44);
    EXPECT_EQ(full.row.timezone, -60);
    EXPECT_EQ(full.row.startTime, 1700000000);
    EXPECT_EQ(full.row.mapId, 12);
    EXPECT_EQ(full.row.sName, CString(L"My-Ring"));
    EXPECT_DOUBLE_EQ(full.row.distance, 1234.5);
    EXPECT_DOUBLE_EQ(full.row.maxSpd, 201.25);
    EXPECT_EQ(full.row.laps, 7);
    EXPECT_EQ(full.row.minValidLapTime, 25);
    EXPECT_EQ(full.row.nHz, 20);
    EXPECT_EQ(full.sessUrl, L"https://h/s.db");
    EXPECT_EQ(full.anaUrl, L"https://h/a.db");
}

// Compares the complete text, so the blanks, the sixteen decimals and the key order count as well
// as the values. Keys are sorted by character code, which puts "Note" before "c_ver". A new key
// has to appear here at its sorted place.
TEST(SessionTransfer, UploadSummaryIsTheServicesText)
{
    UploadAnalysis_S analysis;
    // Set as a number but sent as a quoted string, unlike log_freq or start.
    analysis.lapGearVersion = 1693288270;
    analysis.bestLapDistance = 1500.25;
    analysis.programVersion = L"3.99.830";
    EXPECT_EQ(uploadVals(circuitRow(), analysis, L"VX-K3100"),
              L" { \"AvgAlti\" : 0 , \"AvgG\" : 0 , \"AvgSpd\" : 0 , \"BestLap\" : 3 , \"BestLapDistance\" : "
              L"1500.2500000000000000 , \"BestLapTime\" : 83.5000000000000000 , \"Laps\" : 9 , \"MaxAlti\" : 0 , "
              L"\"MaxG\" : 0 , \"MaxSpd\" : 150.7500000000000000 , \"MinAlti\" : 0 , \"MinG\" : 0 , \"MinSpd\" : 0 , "
              L"\"Note\" : \"N \\\"q\\\"\" , \"c_ver\" : \"3.99.830\" , \"distance\" : 2000.2500000000000000 , "
              L"\"duration\" : 100.5000000000000000 , \"lapgear_ver\" : \"1693288270\" , \"log_freq\" : 20 , "
              L"\"log_minLapTime\" : 30 , \"log_model\" : \"VX-K3100\" , \"start\" : 1700000000 , \"timezone\" : 480 "
              L", \"track_id\" : 7 , \"track_name\" : \"Track\" , \"type\" : \"Circuit\" , \"unit\" : 0 } ");
}

TEST(SessionTransfer, DragUploadsSwapTheTypeAndCarryTheirConditions)
{
    // The swap undoes itself: local 0 is sent as 1, and a downloaded "1" becomes 0 again, so a
    // session keeps its type over a round trip. The value 2 stays the same in both directions.
    const std::pair<int, int> swaps[] = {{0, 1}, {1, 0}, {2, 2}};
    for (const auto& [local, sent] : swaps)
    {
        SessList_S row = circuitRow();
        row.raceType = RACE_DRAG;
        row.dragType = local;
        const auto vals = parse(uploadVals(row, {}, L""));
        ASSERT_TRUE(vals && vals->getObject());
        EXPECT_EQ(vals->getObject()->at(L"drag_type")->getInt64(), sent);
        EXPECT_STREQ(vals->getObject()->at(L"type")->getString(), L"Drag");
        EXPECT_EQ(vals->getObject()->count(L"drag_conditions"), 0u) << "no condition, no key";
    }

    UploadAnalysis_S analysis;
    // The first name holds a quote, which would end the JSON string early if it went out
    // unescaped.
    analysis.conditions = {condition("Te\"st", 0, 100), condition("0-60", 0, 60)};
    const std::wstring text = dragConditionsText(analysis.conditions);
    // Only the start is compared as text, up to the escaped name. The parse below covers the
    // structure of the rest.
    const std::wstring head = L" [  { \"bOfficial\" : 0 , \"condi_1\" : 0.0000000000000000 , \"condi_2\" : "
                              L"100.0000000000000000 , \"condi_3\" : 0.0000000000000000 , \"name\" : \"Te\\\"st\" , ";
    EXPECT_EQ(text.substr(0, head.size()), head);
    // The hand-quoted name stays one JSON string whatever it holds.
    const auto list = parse(text);
    ASSERT_TRUE(list && list->getArray());
    ASSERT_EQ(list->getArray()->size(), 2u);
    EXPECT_STREQ((*list->getArray())[0]->getObject()->at(L"name")->getString(), L"Te\"st");
    EXPECT_STREQ((*list->getArray())[1]->getObject()->at(L"name")->getString(), L"0-60");

    SessList_S row = circuitRow();
    row.raceType = RACE_DRAG;
    const auto vals = parse(uploadVals(row, analysis, L""));
    // The conditions travel as a string that itself holds JSON, not as a nested array. One parse
    // of the summary therefore gives back exactly the text of dragConditionsText, and a second
    // parse is needed to reach the entries.
    EXPECT_STREQ(vals->getObject()->at(L"drag_conditions")->getString(), text.c_str());
    // The same analysis, conditions included, goes with a circuit row. The race type alone
    // decides, and a sum of 0 means that neither drag key is present.
    const auto circuit = parse(uploadVals(circuitRow(), analysis, L""));
    EXPECT_EQ(circuit->getObject()->count(L"drag_conditions") + circuit->getObject()->count(L"drag_type"), 0u);
}

namespace
{
// The member order matters: m_users opens its files in the folder of m_service, and m_client holds
// a pointer to m_users. Construction runs in that order and destruction in reverse, so each
// outlives what depends on it.
class WebSessionRequestTest : public ::testing::Test
{
protected:
    WebSessionRequestTest()
        : m_users(CString(plat::utf8ToWide(m_service.folder() + "/local_env.db").c_str()),
                  std::make_unique<CTokenFile>(m_service.folder() + "/web_token")),
          m_client(&m_users)
    {
        m_workspace = m_service.folder() + "/workspace";
        // Points the process-wide stores at the temp folder before a test touches them;
        // CSessListDb::getInstance() in the tests below relies on it.
        testenv::rerootFrameStores(m_workspace, m_service.folder() + "/data");
        testenv::signInTestUser(m_users);
    }

    std::string sessionsDir() const { return m_workspace + "/sessions"; }

    ScriptedWebService m_service;
    CUserInfoDb m_users;
    CWebApiClient m_client;
    std::string m_workspace;
};
} // namespace

TEST_F(WebSessionRequestTest, UploadSendsTheSummaryAndBothFilesAndReadsTheId)
{
    // The explicit length carries the bytes after the embedded zero, where a plain literal would
    // end. The comparison with the received field then shows that the upload is binary-clean.
    const std::string sess("SQLite format 3\0\x01\x02 points", 24);
    const std::string sana("analysis \xff\x00 bytes", 17);
    // The client finds both files through the row's id, so the 5 in these names has to match
    // circuitRow().
    testenv::writeFile(sessionsDir() + "/sess_5.db", sess);
    testenv::writeFile(sessionsDir() + "/upload_sana_5.db", sana);
    const SessList_S row = circuitRow();

    // Code 304 with an id beside it counts as a success, as does code 0 with the id inside "data",
    // quoted or not. Another code, such as 7, gives id 0 even when an id is present, and the code
    // is passed on. An unreadable or empty body gives 301, and so does HTTP 413 although its body
    // looks like a success.
    struct Case_S
    {
        int status;
        const char* answer;
        int id;
        int code;
    } cases[] = {
        {200, R"({"code":304,"id":57})", 57, 304},
        {200, R"({"code":0,"data":{"id":"58"}})", 58, 0},
        {200, R"({"code":0,"data":{"id":59}})", 59, 0},
        {200, R"({"code":7,"id":57})", 0, 7},
        {200, R"(<html>busy</html>)", 0, 301},
        {200, "", 0, 301},
        {413, R"({"code":0,"data":{"id":60}})", 0, 301},
    };
    for (const Case_S& c : cases)
    {
        SCOPED_TRACE(c.answer);
        m_service.status("UploadSession", c.status);
        m_service.answer("UploadSession", c.answer);
        // -5 is a value that no case expects, so an output left unwritten shows up.
        int code = -5;
        int http = -5;
        EXPECT_EQ(m_client.uploadSession(&row, {}, &code, &http), c.id);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(http, c.status);
    }
    // Taking the requests also empties the log, which the check for an empty log at the end
    // depends on.
    const auto requests = m_service.takeRequests();
    ASSERT_FALSE(requests.empty());
    const auto& first = requests.front();
    EXPECT_EQ(first.names(), (std::vector<std::string>{"Client_id", "Access_Token", "State", "UserID", "Vals",
                                                       "qSess", "qSana"}));
    EXPECT_EQ(first.field("UserID"), "44");
    EXPECT_EQ(first.field("qSess"), sess);
    EXPECT_EQ(first.field("qSana"), sana);
    EXPECT_EQ(first.field("Vals").substr(0, 15), " { \"AvgAlti\" : ");

    // No stored token: nothing is sent and the code stays.
    UserInfo_S user;
    // The user is loaded first so that saving it changes only the token. The client is not told;
    // it has to notice the empty token through m_users on its next call.
    m_users.getLastUser(&user);
    user.token = L"";
    m_users.saveUser(user);
    int code = -5;
    EXPECT_EQ(m_client.uploadSession(&row, {}, &code, nullptr), 0);
    EXPECT_EQ(code, -5);
    EXPECT_TRUE(m_service.takeRequests().empty());
}

TEST_F(WebSessionRequestTest, ANegativeLevelUnlinksTheRow)
{
    CSessListDb& store = *CSessListDb::getInstance();
    SessList_S row = circuitRow();
    // With id 0 the store assigns the id, which is copied back below so that the client can
    // address the stored row. gid is the service's id for the session and is what the request
    // sends as SessID.
    row.id = 0;
    row.gid = 900;
    row.uid = 44;
    row.userName = L"Ann";
    const int id = store.insertSession(row);
    ASSERT_GT(id, 0);
    row.id = id;

    // Zero, a positive level, an empty one and text that is no number leave the link alone; only a
    // negative number removes it.
    for (const char* level : {"0", "3", "", "x"})
    {
        m_service.answer("Session", std::string(R"({"code":0,"data":{"1":{"level":")") + level + "\"}}}");
        EXPECT_FALSE(m_client.syncSessionLevel(&row, &store)) << level;
    }
    m_service.answer("Session", R"({"code":0,"data":{"1":{"level":"-1"}}})");
    EXPECT_TRUE(m_client.syncSessionLevel(&row, &store));
    const auto requests = m_service.takeRequests();
    // Four answers that changed nothing and the one that unlinked, each with one request.
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests.back().field("SessID"), "900");
    SessList_S after;
    // Read back from the store by id, so the unlinking must have been saved and not just made in
    // the row passed in.
    store.querySessionById(id, &after);
    EXPECT_EQ(after.gid, 0);
    EXPECT_EQ(after.uid, 0);
    EXPECT_EQ(after.userName, CString(L"--"));

    row.gid = 0;
    EXPECT_FALSE(m_client.syncSessionLevel(&row, &store));
    EXPECT_TRUE(m_service.takeRequests().empty()) << "a row that was never uploaded asks nothing";
}

TEST_F(WebSessionRequestTest, SessionCountIsTheFirstEntrysCnt)
{
    m_service.answer("GetUserSessionCnt", R"({"code":0,"data":{"1":{"cnt":"120"}}})");
    EXPECT_EQ(m_client.getUserSessionCount(), 120);
    EXPECT_EQ(m_service.takeRequests().at(0).field("uDate"), "0");
    // A refused request or an answer without its count is a failure, not a count of none.
    // A count beside the entry is no count of the entry's.
    for (const char* failed : {R"({"code":3,"data":{"1":{"cnt":"120"}}})", R"({"code":0,"data":{"1":{}}})",
                               R"({"code":0})", R"({"code":0,"data":{"1":{"cnt":"many"}}})",
                               R"({"code":0,"cnt":"120"})", R"({"code":0,"data":{"2":{}},"cnt":"120"})"})
    {
        SCOPED_TRACE(failed);
        m_service.answer("GetUserSessionCnt", failed);
        EXPECT_EQ(m_client.getUserSessionCount(), CWebApiClient::kNoAnswer);
    }
    // A count of "0" is a valid answer and comes back as 0, unlike the failures above, which
    // include a count that is text.
    m_service.answer("GetUserSessionCnt", R"({"code":0,"data":{"1":{"cnt":"0"}}})");
    EXPECT_EQ(m_client.getUserSessionCount(), 0);
}
