/*
 * Checks removing, uploading and judging the sessions selected in a record list, with lambdas
 * answering for the web service and the dialogs. An upload can stop at the network, the login
 * switch, the token, the owner or the terms; otherwise the frame prepares the session, and the
 * service's answer decides whether its row is rewritten. Message boxes and change notices go into
 * one list, which lets the tests check their order.
 */
#include "RecordListActions.h"

#include "FrameUi.h"
#include "Roadbook.h"
#include "StorePath.h"

#include "BrowserFixture.h"
#include "FakeBrowserFrame.h"

#include <filesystem>

using namespace sessionstest;

namespace
{
class RecordListActionsTest : public BrowserTest
{
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        // The lambdas read the fixture's members when they are called, so a test can change the
        // user, the server's answers or the box's reply after SetUp.
        m_services.webClientPresent = [] { return true; };
        m_services.userLoginEnabled = [] { return true; };
        m_services.lastUser = [this] { return m_user; };
        // Returns the web id and fills in the server's answer and the HTTP status. The recorded
        // ids show what was sent, while the frame's own list shows what was merely prepared.
        m_services.uploadSession = [this](const SessList_S& copy, int& answer, int& http) {
            uploads.push_back(copy.id);
            answer = m_answer;
            http = m_http;
            return m_webId;
        };
        m_ui.messageBox = [this](const CString& text, unsigned) {
            boxes.push_back(text);
            return m_boxAnswer;
        };
        // Shares the list with the message boxes, so a test can see that the notice comes after
        // the terms and before the success message.
        m_ui.sessionsChanged = [this] { boxes.push_back(L"<322>"); };
        m_user.uid = 44;
        m_user.name = L"ann_web";
        m_user.hasToken = true;
    }

    // An uploadable circuit session.
    int addUploadable()
    {
        SessList_S s;
        s.raceType = RACE_SPRINT;
        s.mapId = 3;
        s.laps = 3;
        s.bestLapNo = 2;
        s.startTime = 1700000000;
        return sessions()->insertSession(s);
    }

    bool upload(const std::vector<int>& ids)
    {
        return uploadSessions(*sessions(), m_frame, m_services, ids, m_ui);
    }

    FakeBrowserFrame m_frame;
    BrowserServices_S m_services;
    RecordListUi_S m_ui;
    BrowserWebUser_S m_user;
    int m_webId = 901;
    int m_answer = 0;
    int m_http = 200;
    int m_boxAnswer = kIdOk;
    std::vector<int> uploads;
    std::vector<CString> boxes;
};
} // namespace

TEST_F(RecordListActionsTest, RemovingARoadbookSessionTakesItsRoadbookRowsFirst)
{
    const int rally = addRow(RACE_RALLY);
    const int circuit = addRow(RACE_SPRINT);
    Roadbook_S rb[2] = {};
    rb[0].sessId = rally;
    rb[1].sessId = rally;
    ASSERT_TRUE(CRoadbookDb::getInstance()->insertRoadbook(rb, 2));
    // Puts a file at the rally session's path, so that the last check proves a deletion.
    testenv::writeFile(sessionsDir() + "/sess_" + std::to_string(rally) + ".db", "");
    // Id 0 names no session and is passed over: three ids go in and two removals are counted.
    EXPECT_EQ(removeSessions(*sessions(), {0, rally, circuit}), 2);
    EXPECT_EQ(CRoadbookDb::getInstance()->countRoadbookOfSession(rally), 0);
    EXPECT_EQ(countSessions(), 0);
    EXPECT_FALSE(std::filesystem::exists(sessionsDir() + "/sess_" + std::to_string(rally) + ".db"));
}

TEST_F(RecordListActionsTest, ASuccessfulUploadWritesTheWebOwnerAndRemovesTheCopy)
{
    const int id = addUploadable();
    // This answer ends up in the row's respCode, apart from the web id 901, which becomes its gid.
    m_answer = 3;
    ASSERT_TRUE(upload({id}));
    EXPECT_EQ(uploads, std::vector<int>{id});
    const SessList_S s = row(id);
    EXPECT_EQ(s.gid, 901);
    EXPECT_EQ(s.uid, 44);
    EXPECT_EQ(s.userName, L"ann_web");
    EXPECT_EQ(s.respCode, 3);
    // The terms (one session: asked before its upload), then 322, then "Upload success".
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[1], L"<322>");
    EXPECT_EQ(boxes[2], L"Upload success");
    EXPECT_FALSE(std::filesystem::exists(narrow(uploadAnalysisPath(id))));
}

TEST_F(RecordListActionsTest, ARejectedUploadChangesNothingAndStillRemovesTheCopy)
{
    const int id = addUploadable();
    // A web id of -1 is a failure. Status 413 adds one message after the terms, and the lack of a
    // "<322>" shows that no change was announced.
    m_webId = -1;
    m_http = 413;
    EXPECT_FALSE(upload({id}));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], L"Fail to upload due to the file size is too large.\n(http err = 413)");
    EXPECT_EQ(row(id).gid, 0);
    EXPECT_EQ(m_frame.prepared, std::vector<int>{id});
    EXPECT_FALSE(std::filesystem::exists(narrow(uploadAnalysisPath(id))));

    boxes.clear();
    // The refusal left the row without an owner, so the same session can be tried again. The one
    // box that remains is the terms.
    m_http = 500;
    EXPECT_FALSE(upload({id}));
    EXPECT_EQ(boxes.size(), 1u) << "other failures show nothing";
}

// A session the analysis refuses for its damaged files (said there) is not sent; the others are.
TEST_F(RecordListActionsTest, ADamagedSessionIsNotSentAndTheOthersAre)
{
    const int damaged = addUploadable();
    const int whole = addUploadable();
    // The frame is still asked to prepare the damaged session, and there it drops out. One session
    // sent is enough for upload() to return true.
    m_frame.damaged.insert(damaged);
    ASSERT_TRUE(upload({damaged, whole}));
    EXPECT_EQ(m_frame.prepared, (std::vector<int>{damaged, whole}));
    EXPECT_EQ(uploads, std::vector<int>{whole});
    EXPECT_EQ(row(damaged).gid, 0);
    EXPECT_EQ(row(whole).gid, 901);
}

// The network, login switch and token stages put their setting back before the next one, so an
// upload stops for the reason under test and not for an earlier one.
TEST_F(RecordListActionsTest, TheUploadsEarlyEnds)
{
    const int id = addUploadable();
    // No network: string 905.
    m_frame.network = false;
    EXPECT_FALSE(upload({id}));
    ASSERT_EQ(boxes.size(), 1u);
    // Compares just the first 22 characters, which leaves the rest of the wording free.
    EXPECT_EQ(boxes[0].Left(22), L"Unable to connect to t");
    m_frame.network = true;
    boxes.clear();

    // Login switch off: nothing at all.
    m_services.userLoginEnabled = [] { return false; };
    EXPECT_FALSE(upload({id}));
    EXPECT_TRUE(boxes.empty());
    m_services.userLoginEnabled = [] { return true; };

    // No token and the login cancelled.
    m_user.hasToken = false;
    int logins = 0;
    // The comma operator counts the call and then yields false, the result of a cancelled login.
    m_services.runLoginDialog = [&logins] { return ++logins, false; };
    EXPECT_FALSE(upload({id}));
    EXPECT_EQ(logins, 1);
    m_user.hasToken = true;

    // Already uploaded by this user: skipped without a word.
    SessList_S mine = row(id);
    // 44 is the signed-in user's uid, and this alone marks the row as uploaded: its gid is still
    // 0.
    mine.uid = 44;
    ASSERT_TRUE(sessions()->updateSession(&mine));
    boxes.clear();
    m_boxAnswer = kIdOk;
    EXPECT_FALSE(upload({id}));
    EXPECT_TRUE(uploads.empty());

    // Several sessions: the terms first; Cancel ends before any upload.
    const int other = addUploadable();
    // The new session has no owner yet, so it could have been sent after an OK; the empty upload
    // list is therefore the work of Cancel.
    m_boxAnswer = kIdCancel;
    boxes.clear();
    EXPECT_FALSE(upload({id, other}));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(uploads.empty());
}

TEST_F(RecordListActionsTest, UploadButtonStateFollowsEverySelectedSession)
{
    const int ok = addUploadable();
    const int log = addRow(RACE_DATALOG);
    // An empty selection counts as uploadable and id 0 is ignored, but a single session that
    // cannot be sent, here the data log, turns down the whole selection.
    EXPECT_TRUE(allSessionsUploadable(*sessions(), {}, 44));
    EXPECT_TRUE(allSessionsUploadable(*sessions(), {0, ok}, 44));
    EXPECT_FALSE(allSessionsUploadable(*sessions(), {ok, log}, 44));
    EXPECT_EQ(currentWebUid(m_services), 44);
}
