// The user's sessions downloaded from a scripted loopback HTTPS service into real stores: the
// rows, the files named by the new ids, the centre, the track names and the tracks a download
// adds; a session whose files do not arrive usable leaves nothing.

#include "WebSessionDownload.h"

#include "LapTimer/sessions/SessionsFixture.h"
#include "NewSessListDb.h"
#include "SessAnaDb.h"
#include "SessDb.h"
#include "TrackBeaconFiles.h"
#include "WebApiClient.h"

#include "Platform/sqlite/SqliteDb.h"
#include "Platform/sqlite/SqliteStmt.h"
#include "support/Files.h"
#include "support/LoopbackWebServer.h"
#include "support/ScriptedWebService.h"
#include "support/SignedInUser.h"

#include <sqlite3.h>

#include <filesystem>

using namespace sessionstest;
namespace fs = std::filesystem;

namespace
{
// One SessList row as read back from the downloaded folder. The fields stand in the order of the
// SELECT in pageRows(), whose braced initialiser fills them by position, so the two must change
// together.
struct PageRow_S
{
    int id;
    int gid;
    int uid;
    std::wstring sName;
    double centerLat;
    double centerLon;
    int raceType;
    int dragType;
    std::wstring userName;
};

// Each test composes sessions with member(), offers them with servePage(), runs download() and
// reads the result with pageRows() and pageFile(). The sessions land under m_root, while tracks go
// to the fixture's own stores.
class WebSessionDownloadTest : public SessionsTest
{
protected:
    // The user database and token file live in the service's folder and the client keeps a pointer
    // to the users, so m_service, m_users and m_client must stay declared in that order.
    WebSessionDownloadTest()
        : m_users(CString(plat::utf8ToWide(m_service.folder() + "/local_env.db").c_str()),
                  std::make_unique<CTokenFile>(m_service.folder() + "/web_token")),
          m_client(&m_users)
    {}

    void SetUp() override
    {
        SessionsTest::SetUp();
        testenv::signInTestUser(m_users);
        m_root = testenv::makeTempDir("sync") + "/SYNC_WORKSPACE";
        fs::create_directories(m_root + "/sessions");
        m_service.serveFile("ring.bcnx", bcnxBytes(25.0, 121.0));
        // The track id 77 is the track_id that member() writes into each session, which is how a
        // session leads to this entry. Name is JSON text inside a JSON string, hence the escaped
        // quotes around EN and Ring.
        m_service.answer("TrackList", R"({"code":0,"data":{"1":{"id":"77","Label":"ring","Name":"{\"EN\":\"Ring\"}",)"
                                      R"("type":"CT","lat":"25.0","lon":"121.0","shared":"0","BCNXFile":")" +
                                          m_service.fileUrl("ring.bcnx") + R"("}}})");
    }

    // Real stores made with the store classes: a point store with a box (or without), an analysis
    // store with one gate (or none).
    std::string pointStore(const std::string& name, bool withBox)
    {
        const std::string path = m_service.folder() + "/" + name;
        CSessDb db(wide(path));
        if (withBox)
            db.setBoundary(30.2, 30.0, 120.4, 120.0);
        return testenv::readAll(path);
    }
    std::string analysisStore(const std::string& name, bool withGate)
    {
        const std::string path = m_service.folder() + "/" + name;
        CSessAnaDb db(wide(path));
        if (withGate)
        {
            // These are the numbers that the known-gate test repeats in its simpleLapGateLine()
            // call. Change one side alone and the served session no longer lies on the "Home"
            // track's gate.
            Beacon_S gate{};
            gate.lat = 30.1;
            gate.lon = 120.2;
            gate.heading = 90;
            gate.width = 20;
            db.insertBeacon(gate);
        }
        return testenv::readAll(path);
    }
    static std::string bcnxBytes(double lat, double lon)
    {
        const std::string path = testenv::makeTempDir("bcnx") + "/t.bcnx";
        writeBcnx(path, lat, lon);
        return testenv::readAll(path);
    }

    // A session member of a page, its stores served under its own names.
    std::string member(int n, const std::string& track, const std::string& dragType, bool gate = true)
    {
        const std::string sess = "s" + std::to_string(n) + ".db";
        const std::string ana = "a" + std::to_string(n) + ".db";
        // Session 3 gets a point store without a box, so its row must end with a centre of zero.
        // The others get the box set in pointStore().
        m_service.serveFile(sess, pointStore(sess, n != 3));
        m_service.serveFile(ana, analysisStore(ana, gate));
        return "\"" + std::to_string(n) + R"(":{"id":")" + std::to_string(900 + n) + R"(","uid":"44","track_id":"77",)" +
               R"("track_name":")" + track + R"(","drag_type":")" + dragType + R"(","log_model":"VX-K3100",)" +
               R"("SessFile":")" + m_service.fileUrl(sess) + R"(","AnaFile":")" + m_service.fileUrl(ana) + "\"}";
    }
    void servePage(const std::vector<std::string>& members)
    {
        std::string page = R"({"code":0,"data":{)";
        for (size_t i = 0; i < members.size(); ++i)
            page += (i ? "," : "") + members[i];
        m_service.answer("GetUserSession", page + "}}");
    }

    std::vector<PageRow_S> pageRows()
    {
        std::vector<PageRow_S> rows;
        CSqliteDb db;
        // A list that cannot be opened reads as no rows, so it shows up as a failed size check in
        // the test rather than as an error here.
        if (!db.open(m_root + "/sessions/sessionList.db", CSqliteDb::modeReadOnly))
            return rows;
        CSqliteStmt st(db, "SELECT id,gid,uid,sName,centerLat,centerLon,raceType,dragType,userName FROM SessList "
                           "ORDER BY id;");
        while (st.stepRow())
            rows.push_back({st.columnInt(0), st.columnInt(1), st.columnInt(2), st.columnText(3),
                            st.columnDouble(4), st.columnDouble(5), st.columnInt(6), st.columnInt(7),
                            st.columnText(8)});
        return rows;
    }
    bool pageFile(const char* prefix, int id)
    {
        return fs::exists(m_root + "/sessions/" + prefix + std::to_string(id) + ".db");
    }
    int download(std::atomic<int>& progress)
    {
        // Each call is a new run over the same client and folder, with offset 0 and limit 50, so a
        // second call offers the same sessions to a list that already holds them.
        CWebSessionDownload run(m_client, data());
        return run.downloadUserSessions(wide(m_root), 0, 50, &progress);
    }

    testenv::ScriptedWebService m_service;
    CUserInfoDb m_users;
    CWebApiClient m_client;
    std::string m_root;
};
} // namespace

TEST_F(WebSessionDownloadTest, APageFillsTheFoldersSessionListAndTracks)
{
    servePage({member(1, "Simple Lap", "-1"), member(2, "My-Ring", "0"), member(3, "Other", "1")});
    // Starting at 5 shows that the run adds to the caller's counter instead of setting it: three
    // sessions take it to 8.
    std::atomic<int> progress{5};
    EXPECT_EQ(download(progress), 3);
    EXPECT_EQ(progress.load(), 8);

    const auto page = m_service.takeRequests();
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(page[0].script, "GetUserSession");
    EXPECT_EQ(page[0].field("offset"), "0");
    EXPECT_EQ(page[0].field("limit"), "50");

    const std::vector<PageRow_S> rows = pageRows();
    ASSERT_EQ(rows.size(), 3u);
    for (const PageRow_S& r : rows)
    {
        // The new list numbers its rows from 1 in page order, and member(n) sends the id 900 + n.
        // Row 2 therefore has to carry gid 902.
        EXPECT_EQ(r.gid, 900 + r.id);
        EXPECT_EQ(r.uid, 44);
        EXPECT_EQ(r.userName, L"Ann");
        EXPECT_TRUE(pageFile("sess_", r.id) && pageFile("sana_", r.id)) << r.id;
    }
    EXPECT_EQ(testenv::readAll(m_root + "/sessions/sess_1.db"), testenv::readAll(m_service.folder() + "/s1.db"));
    // The centre is the middle of the point store's box: (30.2 + 30.0) / 2 = 30.1 and (120.4 +
    // 120.0) / 2 = 120.2.
    EXPECT_DOUBLE_EQ(rows[0].centerLat, 30.1);
    EXPECT_DOUBLE_EQ(rows[0].centerLon, 120.2);
    EXPECT_EQ(rows[2].centerLat, 0) << "a point store without a box";
    // The served drag type is not stored as it comes: "-1" stays -1 with race type 2, while "0"
    // becomes 1 and "1" becomes 0, both with race type 4.
    EXPECT_EQ(std::make_pair(rows[0].dragType, rows[0].raceType), std::make_pair(-1, 2));
    EXPECT_EQ(std::make_pair(rows[1].dragType, rows[1].raceType), std::make_pair(1, 4));
    EXPECT_EQ(std::make_pair(rows[2].dragType, rows[2].raceType), std::make_pair(0, 4));

    // "Simple Lap" without a local track of its gate: a new user track; the workspace's own
    // session list is not touched.
    EXPECT_EQ(rows[0].sName.rfind(L"Simple Lap [", 0), 0u) << rows[0].sName;
    LocalTrack_S simple;
    // The session row and the new track share the same generated name. That name is the link
    // between them, so it must match exactly.
    ASSERT_TRUE(tracks().queryTrackByName(CString(rows[0].sName.c_str()), &simple));
    EXPECT_TRUE(fs::exists(bcnsFile(simple.id)));
    EXPECT_EQ(countSessions(), 0);

    // "My-": the service's track by id, added once with its gate file.
    EXPECT_EQ(rows[1].sName, L"*Ring");
    LocalTrack_S ring;
    ASSERT_TRUE(tracks().queryTrackByName(L"*Ring", &ring));
    EXPECT_EQ(ring.mapId, 77);
    EXPECT_TRUE(fs::exists(bcnsFile(ring.id)));
    EXPECT_EQ(rows[2].sName, L"Other");
    const int userTracks = countUserTracks();

    // The same sessions again: both tracks are found, none is added.
    std::atomic<int> again{0};
    EXPECT_EQ(download(again), 3);
    EXPECT_EQ(countUserTracks(), userTracks);
    const auto twice = pageRows();
    // A repeated download appends rows and replaces none: 3 + 3 = 6. Row index 3 is thus the
    // second copy of row index 0, and it must have found the track made the first time.
    ASSERT_EQ(twice.size(), 6u);
    EXPECT_EQ(twice[3].sName, rows[0].sName);
    EXPECT_EQ(twice[4].sName, L"*Ring");
}

TEST_F(WebSessionDownloadTest, ASimpleLapOnAKnownGateTakesItsTrackAndOneWithoutAGateKeepsItsName)
{
    const CString gate = CTrackBeaconFiles::simpleLapGateLine(30.1f, 120.2f, 90.0f, 20);
    LocalTrack_S home;
    home.fName = L"Home";
    home.trackType = TRACK_USER;
    home.status = 1;
    addTrack(home, {gate});
    // Both sessions are called "Simple Lap", but the second one's analysis store has no gate.
    // There is nothing to match or to build a track from, so its name stays, and the count of user
    // tracks stays at the one added above.
    servePage({member(1, "Simple Lap", "-1"), member(2, "Simple Lap", "-1", false)});
    std::atomic<int> progress{0};
    EXPECT_EQ(download(progress), 2);
    const auto rows = pageRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].sName, L"Home");
    EXPECT_EQ(rows[1].sName, L"Simple Lap");
    EXPECT_EQ(countUserTracks(), 1);
}

TEST_F(WebSessionDownloadTest, ASessionWhoseStoreDoesNotArriveUsableLeavesNothingAndEndsThePage)
{
    const std::string garbage = "\x13\x57 not a database at all, just bytes \x00\xff";
    // An analysis store with every table its reader needs, and a virtual table beside them whose
    // module would run on the program's reads: once as SQLite writes it, once with its schema
    // text spelled as a sender may spell it (SQLite reads both as the same live fts4 table).
    const auto withVirtual = [this](const char* spelling) {
        const std::string path = m_service.folder() + "/virtual.db";
        // Both spellings use the same path. The old file must go first, or the second CREATE
        // VIRTUAL TABLE would meet a table called notes that already exists.
        fs::remove(path);
        // The returned bytes are dropped on purpose: the call is made for the file it leaves,
        // which is changed below and read again at the end.
        analysisStore("virtual.db", true);
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        EXPECT_EQ(sqlite3_exec(db, "CREATE VIRTUAL TABLE notes USING fts4(body);", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        if (spelling)
        {
            sqlite3_stmt* st = nullptr;
            // SQLite refuses an UPDATE of its schema table unless writable_schema is on for this
            // connection.
            sqlite3_exec(db, "PRAGMA writable_schema=ON;", nullptr, nullptr, nullptr);
            sqlite3_prepare_v2(db, "UPDATE sqlite_schema SET sql=? WHERE name='notes';", -1, &st, nullptr);
            sqlite3_bind_text(st, 1, spelling, -1, SQLITE_STATIC);
            EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
            sqlite3_finalize(st);
        }
        // Closing comes before reading, so that the bytes served are those of a finished file with
        // no connection of this lambda still open on it.
        sqlite3_close(db);
        return testenv::readAll(path);
    };
    // The same store as SQLite writes it, offered from a plain-http address: never asked for.
    const std::string plainStore = analysisStore("plain.db", true);
    testenv::LoopbackWebServer plain(nullptr);
    std::atomic<int> plainRequests{0};
    // The handler runs on a thread of the server while the test thread reads the count, hence the
    // atomic.
    plain.server().Get(".*", [&](const httplib::Request&, httplib::Response& res) {
        ++plainRequests;
        res.set_content(plainStore, "application/octet-stream");
    });
    plain.start();
    const std::wstring plainUrl = plain.url("/a2.db");
    const struct
    {
        const char* what;
        std::string bytes; // empty: a 404
        bool overHttp = false;
    } cases[] = {
        {"404", ""},
        {"random bytes", garbage},
        {"a virtual table", withVirtual(nullptr)},
        {"a virtual table spelled oddly",
         withVirtual("CREATE  /* x */ virtual\tTABLE notes USING fts4(body)")},
        {"a store over plain http", "", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // An emptied folder starts the row ids at 1 again, so the checks for files numbered 2 and
        // 3 mean the same in each case.
        fs::remove_all(m_root + "/sessions");
        fs::create_directories(m_root + "/sessions");
        // member() also serves a good a2.db. The branches below replace that answer or the
        // address, so they have to come after this call and before servePage().
        std::string second = member(2, "Other", "1");
        if (c.overHttp)
        {
            const std::string https = m_service.fileUrl("a2.db");
            // Only the analysis store's address is swapped; the point store stays on HTTPS.
            // Narrowing the wide address character by character works because it is plain ASCII.
            second.replace(second.find(https), https.size(), std::string(plainUrl.begin(), plainUrl.end()));
        }
        else if (c.bytes.empty())
            m_service.serveMissing("a2.db");
        else
            m_service.serveFile("a2.db", c.bytes);
        servePage({member(1, "Other", "1"), second, member(3, "Other", "1")});
        std::atomic<int> progress{0};
        // The page is worked through in order: session 1 is kept, session 2 fails and session 3 is
        // not tried although its files are good. Hence one stored session and a counter of 1.
        EXPECT_EQ(download(progress), 1);
        EXPECT_EQ(progress.load(), 1);
        const auto rows = pageRows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].gid, 901);
        // The point store of session 2 is good and only its analysis store is bad, yet neither
        // file may stay, since no row would refer to it.
        EXPECT_FALSE(pageFile("sess_", 2));
        EXPECT_FALSE(pageFile("sana_", 2));
        EXPECT_FALSE(pageFile("sess_", 3));
    }
    EXPECT_EQ(plainRequests.load(), 0) << "a plain-http store address is not even asked";
}
