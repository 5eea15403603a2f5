/*
 * Drives the user track manager through applying, copying, renaming, deleting and creating tracks,
 * including stores that refuse to write. The fixture stores a session on catalogue track 1 and
 * builds a manager whose name dialog, re-analysis and clock are replaced by hooks that answer
 * from, or record into, the fixture. A test selects an entry by its name, runs an action, and then
 * checks the stores, the files on disk and the messages shown. Entries must be loaded before one
 * can be selected, and a copy or a delete drops the choice, so tests select again afterwards.
 */
#include "UserTrackManager.h"

#include "BeaconLines.h"
#include "LangString.h"
#include "LapTimer/sessions/SessionsFixture.h"
#include "hxlNotifyRegistry.h"
#include "support/CircuitSessionRow.h"
#include "support/DebugLogCapture.h"
#include "support/FakeGuiServices.h"
#include "support/FullDiskVfs.h"
#include "WriteFailure.h"

#include <cerrno>
#include <filesystem>
#include <functional>

using namespace sessionstest;
namespace fs = std::filesystem;

namespace
{
constexpr uint16_t kEnglish = 1033;
// A fixed time lets the update date of a copied track be compared exactly.
constexpr std::time_t kNow = 1765790000;

CString lang(int id)
{
    CString text;
    loadLangString(id, text);
    return text;
}

// Counts the notifications of one code while it lives.
class NotifyCounter
{
public:
    explicit NotifyCounter(unsigned code) : m_code(code)
    {
        // The registry is given this object's address, so the counter has to stay where it is
        // until the destructor unsubscribes it.
        m_id = getAppNotifyRegistry().subscribe(&NotifyCounter::cb, this);
    }
    ~NotifyCounter() { getAppNotifyRegistry().unsubscribe(m_id); }
    int count = 0;

private:
    // The callback is static, so the object arrives through the last argument. It sees
    // notifications of other codes too and must filter them.
    static int cb(int, unsigned code, void*, void* self)
    {
        auto* me = static_cast<NotifyCounter*>(self);
        if (code == me->m_code)
            ++me->count;
        return 0;
    }
    unsigned m_code;
    int m_id = 0;
};

// A circuit session driving through the catalogue's track 1 ("Alpha", round 25.0, 121.0), and
// the manager for it; the name dialog answers from `m_answer` and records its initial text.
class UserTrackManagerTest : public SessionsTest
{
protected:
    void SetUp() override
    {
        SessionsTest::SetUp();
        // The GUI services are shared by all tests; without the reset, messages and questions of
        // an earlier test would be counted here.
        testenv::testGuiServices().reset();
        SessList_S s = testenv::circuitSessionRow(L"Alpha");
        s.mapId = 1;
        m_sessId = addSession(s, northPath(24.995, 25.005, 121.0, 20));
        CSessDb points(m_sessId, L"");
        // The box is stored outright: 0.01 degree high, and 0.001 degree wide around longitude
        // 121.0. Tracks at 25.0, 121.0 are therefore near the session.
        points.setBoundary(25.005, 24.995, 121.0005, 120.9995);
        sessions()->setCurSession(m_sessId);
    }
    void TearDown() override
    {
        testenv::testGuiServices().reset();
        SessionsTest::TearDown();
    }

    // The hooks read m_answer when they are called, so a test may set it after the manager exists.
    // They hold a pointer to the fixture, which outlives any manager made in a test.
    CUserTrackManager manager()
    {
        UserTrackManagerHooks_S hooks;
        hooks.askName = [this](CString* name, bool creating) {
            // The text is recorded before the answer is looked at, so a cancelled dialog leaves
            // its entry too. An empty m_initialTexts thus proves that no dialog was opened.
            m_initialTexts.push_back(*name);
            // An empty answer plays the user cancelling.
            if (m_answer.IsEmpty())
                return false;
            *name = m_answer;
            // When creating, the dialog itself has to store the track; the manager only finds it
            // afterwards by rebuilding its list. In the other case the hook just supplies the
            // name.
            if (creating)
            {
                LocalTrack_S t;
                t.trackType = TRACK_USER;
                t.fName = m_answer;
                tracks().addTrack(&t);
            }
            return true;
        };
        hooks.reAnalyse = [this](int id) { m_reAnalysed.push_back(id); };
        CUserTrackManager m(sessions(), CTrackMapDb::getInstance(), tracks(), data(), kEnglish, hooks,
                            [] { return kNow; });
        // Without this the manager has no entries and nothing could be selected.
        m.reload();
        return m;
    }

    int addUserTrack(const wchar_t* name, int mapId, double lat, double lon)
    {
        LocalTrack_S t;
        t.trackType = TRACK_USER;
        t.mapId = mapId;
        t.fName = name;
        t.sName = L"Alpha";
        t.lat1 = lat;
        t.lon1 = lon;
        t.minBoundaryLat = lat - 0.01;
        t.maxBoundaryLat = lat + 0.01;
        t.minBoundaryLon = lon - 0.01;
        t.maxBoundaryLon = lon + 0.01;
        // Each track gets one gate through its own position, so it has a gate file that copies can
        // be compared with and deletes can remove.
        return addTrack(t, {gateAcross(0, lat, lon)});
    }

    // Also serves as a check by itself: a missing name fails the test, which is why some tests
    // call it and ignore the result. The -1 it then returns means no choice.
    static int indexOf(const CUserTrackManager& m, const wchar_t* name)
    {
        for (size_t i = 0; i < m.entries().size(); ++i)
            if (m.entries()[i].name == name)
                return static_cast<int>(i);
        ADD_FAILURE() << "not listed";
        return -1;
    }

    std::vector<CString> messages() { return testenv::testGuiServices().messages(); }

    int m_sessId = 0;
    CString m_answer;
    std::vector<CString> m_initialTexts;
    std::vector<int> m_reAnalysed;
};
} // namespace

TEST_F(UserTrackManagerTest, ApplyWritesTheChosenTrackAndReAnalysesOnce)
{
    addUserTrack(L"*Own", 0, 25.0, 121.0);
    struct Case
    {
        const wchar_t* entry; // listed name to choose
        int mapId;
        const wchar_t* sName;
    };
    // The cases build on each other, as all write to the same session: the first keeps Alpha, the
    // second moves to *Own, and the third applies *Own again. Changing the order would lose the
    // unchanged case.
    const Case cases[] = {
        {L"Alpha", 1, L"Alpha"}, {L"*Own", 0, L"*Own"}, {L"*Own", 0, L"*Own"}, // unchanged: still re-analysed
    };
    for (const Case& c : cases)
    {
        // Cleared for each case, so the comparison below demands exactly one re-analysis, and of
        // this session.
        m_reAnalysed.clear();
        CUserTrackManager m = manager();
        m.select(indexOf(m, c.entry));
        EXPECT_TRUE(m.apply());
        EXPECT_EQ(row(m_sessId).mapId, c.mapId) << c.entry;
        EXPECT_EQ(row(m_sessId).sName, CString(c.sName));
        EXPECT_EQ(m_reAnalysed, std::vector<int>{m_sessId});
    }
}

TEST_F(UserTrackManagerTest, ActionsWithoutAChoiceSayWhyAndChangeNothing)
{
    CUserTrackManager m = manager();
    ASSERT_FALSE(m.entries().empty());
    EXPECT_FALSE(m.canEditSelected());
    EXPECT_FALSE(m.apply());
    EXPECT_FALSE(m.copy());
    EXPECT_FALSE(m.rename());
    EXPECT_FALSE(m.remove());
    // With n entries the last index is n - 1, so n is the first one out of range and must count as
    // no choice.
    m.select(static_cast<int>(m.entries().size())); // past the end
    EXPECT_FALSE(m.apply());
    // Five messages for five refused actions: apply, copy, rename, remove, and apply again with
    // the index past the end. Asking canEditSelected adds none.
    EXPECT_EQ(messages(), std::vector<CString>(5, lang(823)));
    EXPECT_TRUE(m_reAnalysed.empty());
    EXPECT_TRUE(m_initialTexts.empty());
    EXPECT_EQ(row(m_sessId).sName, CString(L"Alpha"));
}

TEST_F(UserTrackManagerTest, OfficialRowsCannotBeRenamedOrDeleted)
{
    const int own = addUserTrack(L"*Own", 0, 25.0, 121.0);
    CUserTrackManager m = manager();
    m.select(indexOf(m, L"Alpha"));
    EXPECT_FALSE(m.canEditSelected());
    EXPECT_FALSE(m.rename());
    EXPECT_FALSE(m.remove());
    // The same manager now allows editing, so the answer depends on the chosen entry and not on
    // the session's own track.
    m.select(indexOf(m, L"*Own"));
    EXPECT_TRUE(m.canEditSelected());
    LocalTrack_S kept;
    EXPECT_TRUE(tracks().queryTrackById(own, &kept));
}

TEST_F(UserTrackManagerTest, CopyMakesAUserTrackFromTheSource)
{
    const int copied = addUserTrack(L"*Alpha copy", 1, 25.0, 121.0);
    // The gate file of the catalogue track; the copy gets its gates from it.
    writeBcnx(m_data + "/maps/bcnx/Alpha_1.bcnx", 25.0, 121.0);

    CUserTrackManager m = manager();
    m.select(indexOf(m, L"Alpha"));
    m_answer = L"*From catalogue";
    ASSERT_TRUE(m.copy());
    // A successful copy leaves nothing selected, so the next action needs a new choice.
    EXPECT_EQ(m.selected(), -1);
    // A copy offers no suggested name; the single empty text shows that the dialog was opened
    // once.
    EXPECT_EQ(m_initialTexts, std::vector<CString>{CString()});

    LocalTrack_S made;
    ASSERT_TRUE(tracks().queryTrackByName(L"*From catalogue", &made));
    EXPECT_EQ(made.mapId, 1);
    EXPECT_EQ(made.trackType, TRACK_USER);
    EXPECT_EQ(made.status, 1);
    EXPECT_EQ(made.sName, CString(L"Alpha"));
    EXPECT_EQ(made.updateDate, kNow);
    EXPECT_DOUBLE_EQ(made.lat1, 25.0);
    // The bounds are those of the catalogue row. A box of 0.01 degree around the position, as
    // addUserTrack makes, would end at 25.01.
    EXPECT_DOUBLE_EQ(made.maxBoundaryLat, 25.03);
    EXPECT_DOUBLE_EQ(made.minBoundaryLon, 120.99);
    // The file must have content; merely having been created is not enough.
    EXPECT_GT(fs::file_size(bcnsFile(made.id)), 2u);
    indexOf(m, L"*From catalogue"); // listed after the rebuild

    // A copy of a catalogue copy keeps the catalogue link and the gates byte for byte.
    m.select(indexOf(m, L"*Alpha copy"));
    m_answer = L"*Second";
    ASSERT_TRUE(m.copy());
    LocalTrack_S second;
    ASSERT_TRUE(tracks().queryTrackByName(L"*Second", &second));
    EXPECT_EQ(second.mapId, 1);
    // Comparing the whole files shows that the gates of a user track are carried over unaltered,
    // not rebuilt from the catalogue's gate file.
    EXPECT_EQ(testenv::readAll(bcnsFile(second.id)), testenv::readAll(bcnsFile(copied)));
}

TEST_F(UserTrackManagerTest, CopyWithoutSourceFilesOrRows)
{
    CUserTrackManager m = manager();
    m.select(indexOf(m, L"Alpha"));

    m_answer = CString(); // cancelled: nothing made
    // Cancelling keeps the choice, which is why the next copy works without selecting again.
    EXPECT_FALSE(m.copy());
    EXPECT_EQ(countUserTracks(), 0);

    // No .bcnx downloaded: the track is made without gates.
    m_answer = L"*No gates";
    ASSERT_TRUE(m.copy());
    LocalTrack_S made;
    ASSERT_TRUE(tracks().queryTrackByName(L"*No gates", &made));
    EXPECT_FALSE(fs::exists(bcnsFile(made.id)));

    // The catalogue row went away since the list was built.
    m.select(indexOf(m, L"Alpha"));
    // The row is removed behind the manager's back: its list still holds Alpha, so the copy starts
    // and then fails to find its source.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((m_data + "/maps/maps.db").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "DELETE FROM TrackMap WHERE mapId=1;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // Capturing starts just before the copy, so the text holds nothing from the steps above. The
    // message is matched literally, and rewording it breaks this test.
    testenv::DebugLogCapture log;
    m_answer = L"*Gone";
    EXPECT_FALSE(m.copy());
    EXPECT_FALSE(tracks().queryTrackByName(L"*Gone", &made));
    EXPECT_NE(log.text().find(L"[CDlgManageTrackMap::OnBnClickedBeaconClone] get official track ... [fail]"),
              std::wstring::npos);
}

TEST_F(UserTrackManagerTest, RenameCarriesSessionsAndTheImportedSetAlong)
{
    const int own = addUserTrack(L"*Old", 0, 25.0, 121.0);
    SessList_S s = testenv::circuitSessionRow(L"*Old");
    // A second session on the same track, not the current one, shows that the rename reaches every
    // session using the name.
    const int other = addSession(s, {});
    SessList_S current = row(m_sessId);
    // A session on a user track has mapId 0 and is tied to the track by name only, so a rename
    // that skipped the sessions would cut them off.
    current.mapId = 0;
    current.sName = L"*Old";
    ASSERT_TRUE(sessions()->updateSession(&current));
    // Selected again after the update, so that the current session starts from *Old and the check
    // further down can see it change.
    sessions()->setCurSession(m_sessId);
    fs::create_directories(m_data + "/TrackMap/MyBeacon");
    // The descriptor alternates a key line with a value line. The imported set belongs to the
    // track through the value after "name", not through its file name.
    testenv::writeFile(m_data + "/TrackMap/MyBeacon/set.txt", "name\r\n*Old\r\ntrackMapName\r\nRing\r\n");
    testenv::writeFile(m_data + "/TrackMap/MyBeacon/set.bcn", "gates");

    CUserTrackManager m = manager();
    const int index = indexOf(m, L"*Old");
    m.select(index);
    m_answer = L"*New";
    // Created only now, so that setting up the track and the sessions is not counted; the whole
    // rename may notify once.
    NotifyCounter changed(NOTIFY_USER_TRACKS_CHANGED);
    ASSERT_TRUE(m.rename());

    // The leading star is left out of the text offered for editing.
    EXPECT_EQ(m_initialTexts, std::vector<CString>{CString(L"Old")});
    LocalTrack_S renamed;
    ASSERT_TRUE(tracks().queryTrackById(own, &renamed));
    EXPECT_EQ(renamed.fName, CString(L"*New"));
    EXPECT_EQ(row(other).sName, CString(L"*New"));
    EXPECT_EQ(row(m_sessId).sName, CString(L"*New"));
    EXPECT_EQ(sessions()->getCurSession()->sName, CString(L"*New"));
    // The descriptor went in as plain bytes and comes back as UTF-16. Only the name's value
    // differs; the other lines must survive.
    EXPECT_EQ(testenv::readAll(m_data + "/TrackMap/MyBeacon/set.txt"),
              utf16File(L"name\r\n*New\r\ntrackMapName\r\nRing\r\n"));
    EXPECT_EQ(changed.count, 1);
    // Unlike a copy, a rename keeps the entry selected, and the entry itself already shows the new
    // name.
    EXPECT_EQ(m.selected(), index);
    EXPECT_EQ(m.entries()[index].name, CString(L"*New"));
}

TEST_F(UserTrackManagerTest, RenameOfANameWithoutStarStartsEmpty)
{
    addUserTrack(L"Plain", 0, 25.0, 121.0);
    CUserTrackManager m = manager();
    m.select(indexOf(m, L"Plain"));
    // The empty answer cancels the dialog, but its initial text has been recorded by then. Only a
    // name with a star is offered for editing.
    m_answer = CString();
    EXPECT_FALSE(m.rename());
    EXPECT_EQ(m_initialTexts, std::vector<CString>{CString()});
}

TEST_F(UserTrackManagerTest, DeleteKeepsAUsedTrackAndRemovesAnUnusedOneWithItsFiles)
{
    const int used = addUserTrack(L"*Used", 0, 25.0, 121.0);
    const int unused = addUserTrack(L"*Spare", 0, 25.0, 121.0);
    // This session makes *Used a track in use; the link is the name alone.
    addSession(testenv::circuitSessionRow(L"*Used"), {});
    fs::create_directories(m_data + "/TrackMap/MyBeacon");
    testenv::writeFile(m_data + "/TrackMap/MyBeacon/spare.txt", "name\r\n*Spare\r\n");
    testenv::writeFile(m_data + "/TrackMap/MyBeacon/spare.bcn", "gates");
    LocalTrack_S t;

    CUserTrackManager m = manager();
    m.select(indexOf(m, L"*Used"));
    EXPECT_FALSE(m.remove());
    EXPECT_EQ(messages(), std::vector<CString>{lang(986)});
    // The refusal comes before the confirmation, so the user is not asked about a delete that
    // cannot happen.
    EXPECT_TRUE(testenv::testGuiServices().questions().empty());
    EXPECT_TRUE(tracks().queryTrackById(used, &t));

    m.select(indexOf(m, L"*Spare"));
    // Declining the question must leave the track in place, and the choice too, since the next
    // remove works without selecting again.
    testenv::testGuiServices().answerNext(false);
    EXPECT_FALSE(m.remove());
    EXPECT_TRUE(tracks().queryTrackById(unused, &t));

    testenv::testGuiServices().answerNext(true);
    ASSERT_TRUE(m.remove());
    // Two questions: the one declined and the one accepted. The attempt on *Used added none.
    EXPECT_EQ(testenv::testGuiServices().questions(), std::vector<CString>(2, lang(550)));
    EXPECT_FALSE(tracks().queryTrackById(unused, &t));
    EXPECT_FALSE(fs::exists(bcnsFile(unused)));
    // The imported set goes as well, both the descriptor that names the track and the gate file
    // beside it.
    EXPECT_FALSE(fs::exists(m_data + "/TrackMap/MyBeacon/spare.txt"));
    EXPECT_FALSE(fs::exists(m_data + "/TrackMap/MyBeacon/spare.bcn"));
    EXPECT_EQ(m.selected(), -1);
    EXPECT_EQ(m.entries().size(), 2u); // Alpha and *Used
}

TEST_F(UserTrackManagerTest, CreateNewRebuildsAndKeepsTheChoice)
{
    CUserTrackManager m = manager();
    // The choice is set first to show that createNew keeps it, whereas copy drops it.
    m.select(0);
    m_answer = L"*Fresh";
    ASSERT_TRUE(m.createNew());
    EXPECT_EQ(m.selected(), 0);
    indexOf(m, L"*Fresh");
}

// Each action whose store refuses its write says so and leaves the track, its gates, its
// descriptor and its sessions as they were.
TEST_F(UserTrackManagerTest, ActionsThatCannotBeWrittenSaySoAndChangeNothing)
{
    const int own = addUserTrack(L"*Own", 0, 25.0, 121.0);
    addSession(testenv::circuitSessionRow(L"*Own"), {});
    fs::create_directories(m_data + "/TrackMap/MyBeacon");
    testenv::writeFile(m_data + "/TrackMap/MyBeacon/own.txt", "name\r\n*Own\r\n");
    // A second connection to the track store, used to install and drop triggers that make chosen
    // writes fail while the manager works through its own connection.
    sqlite3* trackDb = nullptr;
    ASSERT_EQ(sqlite3_open((m_data + "/maps/local_tracks.db").c_str(), &trackDb), SQLITE_OK);
    // ASSERT works here because the lambda returns nothing, but a failure leaves only the lambda
    // and the test carries on.
    auto sql = [](sqlite3* db, const char* text) { ASSERT_EQ(sqlite3_exec(db, text, nullptr, nullptr, nullptr), SQLITE_OK); };
    CUserTrackManager m = manager();
    // Builds the expected message from the language text and the track's name, so the test does
    // not depend on the wording.
    auto format = [](int id, const wchar_t* name) {
        CString text;
        text.Format(plat::runtimeFormat(lang(id).GetString()), name);
        return text;
    };

    // Rename: the session list refuses the sessions' new name.
    sqlite3* listDb = nullptr;
    ASSERT_EQ(sqlite3_open((sessionsDir() + "/sessionList.db").c_str(), &listDb), SQLITE_OK);
    // The trigger stops only updates that set sName, so the rename fails at the sessions while the
    // track store can still be written. The track and the descriptor must nevertheless end up with
    // the old name.
    sql(listDb, "CREATE TRIGGER refuse BEFORE UPDATE OF sName ON SessList BEGIN SELECT RAISE(ABORT, 'no'); END;");
    sqlite3_close(listDb);
    m.select(indexOf(m, L"*Own"));
    m_answer = L"*Renamed";
    EXPECT_FALSE(m.rename());
    EXPECT_EQ(messages(), std::vector<CString>{format(2300, L"*Own")});
    LocalTrack_S t;
    ASSERT_TRUE(tracks().queryTrackById(own, &t));
    EXPECT_EQ(t.fName, CString(L"*Own"));
    std::vector<CString> descriptor;
    readTextLines(wide(m_data + "/TrackMap/MyBeacon/own.txt"), &descriptor);
    // Checked first because the next line reads the second entry, the value that follows "name".
    ASSERT_GE(descriptor.size(), 2u);
    EXPECT_EQ(descriptor[1], CString(L"*Own"));

    // Rename on a full disk (every write of the track store refused as a disk without a free
    // block refuses it): the cause is said.
    {
        sqlite3* opened = nullptr;
        ASSERT_EQ(sqlite3_open((sessionsDir() + "/sessionList.db").c_str(), &opened), SQLITE_OK);
        // With the trigger gone, the next failure can come only from the full disk.
        sql(opened, "DROP TRIGGER refuse;");
        sqlite3_close(opened);
    }
    // Clears the messages so far, so the count below covers the next rename alone.
    testenv::testGuiServices().reset();
    m.select(indexOf(m, L"*Own"));
    m_answer = L"*Renamed";
    {
        // The full disk lasts only for this block; the checks after it use the store normally
        // again.
        testenv::FullDiskVfs full(m_data + "/maps");
        EXPECT_FALSE(m.rename());
    }
    CString said;
    // Text 2491 takes the reason as a second argument, while 2300 above names only the track.
    said.Format(plat::runtimeFormat(lang(2491).GetString()), L"*Own", writeFailureReason(ENOSPC).GetString());
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(plat::wideToUtf8(messages()[0].str()), plat::wideToUtf8(said.str()));
    ASSERT_TRUE(tracks().queryTrackById(own, &t));
    EXPECT_EQ(t.fName, CString(L"*Own"));

    // Delete of an unused track: the track store refuses.
    const int spare = addUserTrack(L"*Spare", 0, 25.0, 121.0);
    // *Spare was added after the manager built its list, so without reloading indexOf would not
    // find it.
    m.reload();
    sql(trackDb, "CREATE TRIGGER refuse BEFORE DELETE ON LocalTracks BEGIN SELECT RAISE(ABORT, 'no'); END;");
    testenv::testGuiServices().reset();
    // The delete has to be confirmed: a declined question also returns false, and the trigger
    // would then never be reached.
    testenv::testGuiServices().answerNext(true);
    m.select(indexOf(m, L"*Spare"));
    EXPECT_FALSE(m.remove());
    EXPECT_EQ(messages(), std::vector<CString>{format(2301, L"*Spare")});
    EXPECT_TRUE(tracks().queryTrackById(spare, &t));
    // The gate file must still be there, so it may not be lost when deleting the row fails.
    EXPECT_TRUE(fs::exists(bcnsFile(spare)));

    // Copy: the new track's gate file cannot be made (a folder stands at its path): the cause the
    // file's making met is said.
    sql(trackDb, "DROP TRIGGER refuse;");
    // SQLite keeps the highest id given out for an AUTOINCREMENT table in sqlite_sequence, and the
    // next row gets one more. If it holds 2, the copy will get id 3, and its gate file path is
    // known in advance.
    int lastId = 0;
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(trackDb, "SELECT seq FROM sqlite_sequence WHERE name='LocalTracks';", -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW)
            lastId = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(trackDb);
    // The inner folder makes the path itself a folder that is not empty, so no file can be created
    // there and a plain remove would not clear it.
    fs::create_directories(bcnsFile(lastId + 1) + "/in-the-way");
    testenv::testGuiServices().reset();
    m.select(indexOf(m, L"*Own"));
    m_answer = L"*Copy";
    EXPECT_FALSE(m.copy());
    CString inTheWay;
    // The message names the copy being made, not its source, and gives the reason met at the gate
    // file.
    inTheWay.Format(plat::runtimeFormat(lang(2493).GetString()), L"*Copy", writeFailureReason(EEXIST).GetString());
    EXPECT_EQ(messages(), std::vector<CString>{inTheWay});
    // The copy fails only at its gate file, yet no track of that name may remain, nor any pending
    // change.
    EXPECT_FALSE(tracks().queryTrackByName(L"*Copy", &t));
    EXPECT_TRUE(tracks().pendingChanges().empty());
    // Cleared away so that the copy in the table below fails because of the disk and not because
    // of this folder.
    fs::remove_all(bcnsFile(lastId + 1));

    // Delete and copy on a full disk: each says the disk, as the rename does.
    const struct
    {
        const char* what;
        const wchar_t* track;
        int text;
        // The actions refer to the manager by reference, so each runs on the entry the loop has
        // just selected.
        std::function<bool()> act;
    } fullDisk[] = {
        {"delete", L"*Spare", 2492, [&] { return m.remove(); }},
        {"copy", L"*Own", 2493, [&] { return m.copy(); }},
    };
    for (const auto& c : fullDisk)
    {
        SCOPED_TRACE(c.what);
        testenv::testGuiServices().reset();
        // Matters for the delete, which asks first; it must get past the question to reach the
        // disk.
        testenv::testGuiServices().answerNext(true);
        m.select(indexOf(m, c.track));
        m_answer = L"*Copy";
        {
            testenv::FullDiskVfs full(m_data + "/maps");
            EXPECT_FALSE(c.act());
        }
        CString expected;
        // The copy's message names the new track and the delete's names the chosen one. The
        // temporary string lives until the whole Format call is over, so its pointer stays valid.
        expected.Format(plat::runtimeFormat(lang(c.text).GetString()),
                        std::wstring(c.text == 2493 ? L"*Copy" : c.track).c_str(),
                        writeFailureReason(ENOSPC).GetString());
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(plat::wideToUtf8(messages()[0].str()), plat::wideToUtf8(expected.str()));
    }
    // After both failures the track to delete is still stored and the copy does not exist.
    EXPECT_TRUE(tracks().queryTrackById(spare, &t));
    EXPECT_FALSE(tracks().queryTrackByName(L"*Copy", &t));
}
