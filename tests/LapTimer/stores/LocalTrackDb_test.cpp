/*
 * Drives the track store through its process-wide singleton and checks each outcome from outside:
 * by the returned rows, by a separate SQLite connection to the store's file, and by the bytes of
 * the gate files kept beside it. The fixture roots the catalogue store and then the track store at
 * a fresh temporary folder before each test, so rows and ids start anew although the singletons
 * live on. Tests that change files on disk must root the store again, or ask it to read again,
 * before it judges them. Covered are damaged and locked files, naming, catalogue copies, position
 * searches, gate changes with their pending records, upgrade of an older table, and concurrent
 * use.
 */
#include "LocalTrackDb.h"

#include "BeaconFiles.h"
#include "CatalogueFixture.h"
#include "LangString.h"
#include "TrackMapDb.h"
#include "WriteFailure.h"

#include "Platform/Utf.h"
#include "support/DebugLogCapture.h"
#include "support/Files.h"
#include "support/FolderNames.h"
#include "support/FolderWriteStops.h"
#include "support/LeBytes.h"
#include "support/LockWaitProbe.h"
#include "support/StoreLock.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}

// Builds a row with only kind, name, position and boundary set. The box is read as min latitude,
// min longitude, max latitude, max longitude, the order the position searches take, and must have
// four elements because it is indexed without a check.
LocalTrack_S track(int trackType, const wchar_t* fName, double lat1 = 0, double lon1 = 0,
                   std::vector<double> box = {0, 0, 0, 0})
{
    LocalTrack_S t;
    t.trackType = trackType;
    t.fName = fName;
    t.lat1 = lat1;
    t.lon1 = lon1;
    t.minBoundaryLat = box[0];
    t.minBoundaryLon = box[1];
    t.maxBoundaryLat = box[2];
    t.maxBoundaryLon = box[3];
    return t;
}

// Collects the ids of the first n rows only, where n is the count a query returned. Rows an
// earlier query left further on in a reused array are therefore not compared.
std::vector<int> ids(const LocalTrack_S* rows, int n)
{
    std::vector<int> v;
    for (int i = 0; i < n; ++i)
        v.push_back(rows[i].id);
    return v;
}

// A catalogue gate file with one start/finish gate and `splits` splits.
void writeBcnx(const std::string& path, int splits)
{
    // The header takes 180 bytes with the gate count as its last four, at 176, and the gates
    // follow at 64 bytes each. For two splits the count is 3 and the last gate starts at 180 + 2 *
    // 64 = 308.
    testenv::LeBytes b(180);
    b.put<int32_t>(176, splits + 1);
    for (int i = 0; i <= splits; ++i)
    {
        const size_t at = 180 + 64 * static_cast<size_t>(i);
        // The first gate gets kind 0 and the splits kind 3. Latitude grows by 0.001 per gate, so
        // no two gates share a position.
        b.put<int32_t>(at, i == 0 ? 0 : 3)
            .put<double>(at + 36, 25.0 + i * 0.001)
            .put<double>(at + 44, 121.0)
            .put<float>(at + 52, 90.0f)
            .put<int32_t>(at + 56, 14);
    }
    // The caller may name a folder that does not exist yet, as the upgrade test does with
    // maps/bcnx.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    b.writeTo(path);
}

class LocalTrackDbTest : public testing::Test
{
protected:
    void SetUp() override { rootAt(testenv::makeTempDir("data")); }

    // Points both stores at a data folder. The catalogue is written before either store is rooted,
    // and the track store comes last because it copies tracks from the catalogue.
    void rootAt(const std::string& data)
    {
        // Set first: file() and bcns() build their paths from it, so they follow the store to its
        // new folder.
        m_data = data;
        testcat::writeCatalogue(m_data, testcat::tenTracks());
        CTrackMapDb::getInstance().rootAt(wide(m_data));
        db().rootAt(wide(m_data));
    }

    static CLocalTrackDb& db() { return CLocalTrackDb::getInstance(); }
    std::string file() const { return m_data + "/maps/local_tracks.db"; }
    std::string bcns(int id) const { return m_data + "/maps/bcns/" + std::to_string(id) + ".bcns"; }

    // Reads one integer through a connection of its own, so it sees what is committed to the file
    // and not what the store believes. A statement that fails to prepare leaves a null handle, the
    // step then gives no row, and the result is -999, which cannot pass for a count or a flag.
    int scalar(const std::string& sql) const
    {
        sqlite3* c = nullptr;
        sqlite3_open(file().c_str(), &c);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(c, sql.c_str(), -1, &s, nullptr);
        const int v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -999;
        sqlite3_finalize(s);
        sqlite3_close(c);
        return v;
    }

    std::string m_data;
};

TEST_F(LocalTrackDbTest, StartUpCreatesTheTable)
{
    sqlite3* c = nullptr;
    // Opened read-only so that a missing file fails here; a plain sqlite3_open would create an
    // empty one.
    ASSERT_EQ(sqlite3_open_v2(file().c_str(), &c, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(c, "SELECT sql FROM sqlite_master WHERE name='LocalTracks';", -1, &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    // SQLite keeps the text of the CREATE statement, so this fixes column order, defaults and
    // spacing alike. officialEdit stands last, which is also where adding a column to an older
    // table puts it. The text belongs to the statement and must be compared before the finalize.
    EXPECT_STREQ(
        reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
        "CREATE TABLE LocalTracks(id INTEGER PRIMARY KEY AUTOINCREMENT,mapId INTEGER DEFAULT 0,trackType "
        "INTEGER DEFAULT 0,status INTEGER DEFAULT -1,type TEXT,countryCode TEXT,timezone INTEGER,sName "
        "TEXT,fName TEXT,lat1 DOUBLE DEFAULT 0,lon1 DOUBLE DEFAULT 0,trackHeading DOUBLE DEFAULT 0,desc "
        "TEXT,updateDate INTEGER DEFAULT 0,maxBoundaryLat DOUBLE DEFAULT 0,minBoundaryLat DOUBLE DEFAULT "
        "0,maxBoundaryLon DOUBLE DEFAULT 0,minBoundaryLon DOUBLE DEFAULT 0,officialEdit INTEGER DEFAULT 0)");
    sqlite3_finalize(s);
    sqlite3_close(c);
}

// A track list that cannot be read whole is damaged at start: nothing is written to it, every
// write is refused, and only a new list beside it (the old one moved to the name given) brings
// the store back.
TEST_F(LocalTrackDbTest, ADamagedListIsNeverWrittenAndIsKeptAsideForANewOne)
{
    LocalTrack_S t;
    t.fName = L"*Mine";
    t.trackType = TRACK_USER;
    ASSERT_GT(db().addTrack(&t), 0);
    const std::string whole = testenv::readAll(file());
    // Half of more than 4096 bytes still contains SQLite's 100-byte header, so in the first case
    // the header survives and the damage is the missing rest.
    ASSERT_GT(whole.size(), 4096u);
    // The second case is the reverse of the first: the length stays the same, and exactly the 100
    // header bytes are overwritten.
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut in half", whole.substr(0, whole.size() / 2)},
        {"junk at its start", std::string(100, '#') + whole.substr(100)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        testenv::writeFile(file(), c.bytes);
        // The file was replaced underneath the store; rooting it again at the same folder makes it
        // look at the new bytes.
        db().rootAt(wide(m_data));
        EXPECT_TRUE(db().isDamaged());
        EXPECT_EQ(db().unreadableReason(), langString(2905));
        LocalTrack_S other;
        other.fName = L"*Other";
        EXPECT_EQ(db().addTrack(&other), 0);
        // Row 1 exists in the undamaged list, so this refusal comes from the damage and not from
        // an unknown id.
        EXPECT_FALSE(db().renameTrack(1, L"*Renamed"));
        EXPECT_EQ(testenv::readAll(file()), c.bytes) << "never written";

        const CString keep = db().damagedKeepPath();
        // Starts at -1 so that the 0 expected below proves the call wrote it.
        int err = -1;
        ASSERT_TRUE(db().startNewBeside(keep, &err));
        EXPECT_EQ(err, 0);
        // The damaged bytes must turn up unchanged under the name asked for beforehand, which
        // shows the old list was moved and not rebuilt.
        EXPECT_EQ(testenv::readAll(plat::wideToUtf8(keep.str())), c.bytes);
        EXPECT_FALSE(db().isDamaged());
        EXPECT_GT(db().addTrack(&other), 0);
        testenv::writeFile(file(), whole);
    }
}

// Another program holding the track list in an EXCLUSIVE transaction at start: waited for, then
// said as its hold, never as damage; the list is neither written nor moved, and read again once
// the hold ends it has every track.
TEST_F(LocalTrackDbTest, AListAnotherProgramHoldsIsNeverTakenForDamaged)
{
    LocalTrack_S mine = track(TRACK_USER, L"*Mine");
    ASSERT_GT(db().addTrack(&mine), 0);
    const std::string bytes = testenv::readAll(file());
    // Taken before the lock, to show later that the failed start left no new file and renamed
    // none.
    const std::vector<std::string> folder = testenv::namesIn(m_data + "/maps");
    {
        // The lock lasts to the end of this block. It must be gone before readAgain() below, which
        // would otherwise meet the same hold.
        testenv::CStoreLock other(file(), testenv::CStoreLock::kExclusive);
        ASSERT_TRUE(other.held());
        testenv::CLockWaitProbe probe(testenv::CLockWaitProbe::kHolderNeverLetsGo);
        db().rootAt(wide(m_data));
        EXPECT_GT(probe.waits(), 0) << "given up without a wait";
        EXPECT_EQ(db().readFault(), faultBusy);
        EXPECT_FALSE(db().isDamaged());
        // A different text from the one for a damaged list (2905), so the user is not offered a
        // new list for one that is merely in use.
        EXPECT_EQ(db().unreadableReason(), langString(2907));
        LocalTrack_S other2 = track(TRACK_USER, L"*Other");
        EXPECT_EQ(db().addTrack(&other2), 0);
    }
    EXPECT_EQ(testenv::readAll(file()), bytes);
    EXPECT_EQ(testenv::namesIn(m_data + "/maps"), folder) << "moved or made beside";
    // Reading again is enough to recover once the hold has ended; the store need not be rooted
    // anew.
    db().readAgain();
    EXPECT_EQ(db().readFault(), faultNone);
    LocalTrack_S found;
    EXPECT_TRUE(db().queryTrackByName(L"*Mine", &found));
}

TEST_F(LocalTrackDbTest, TracksRoundTripAndAreCountedByKind)
{
    LocalTrack_S t;
    t.id = 55; // ignored: the store numbers its rows
    t.mapId = 3;
    t.trackType = TRACK_OFFICIAL;
    t.status = 1;
    t.type = L"OT";
    t.countryCode = L"JPN";
    t.timezone = 540;
    t.sName = L"Motegi";
    t.fName = L"Twin Ring \u8302\u6728";
    t.lat1 = 36.53;
    t.lon1 = 140.22;
    t.trackHeading = 33.5;
    t.desc = L"road course";
    t.updateDate = 1700000000;
    t.maxBoundaryLat = 36.54;
    t.minBoundaryLat = 36.52;
    t.maxBoundaryLon = 140.23;
    t.minBoundaryLon = 140.21;
    t.officialEdit = 1;
    // The same row goes in twice and gets ids 1 and 2, not the 55 it carries. The second is
    // deleted next, so that the user track's id shows whether a freed id comes back: numbering
    // from the highest remaining row would give 2 again, AUTOINCREMENT gives 3.
    ASSERT_EQ(db().addTrack(&t), 1);
    ASSERT_EQ(db().addTrack(&t), 2);
    ASSERT_EQ(db().deleteTrack(2), false); // no gate file; the row still goes
    const LocalTrack_S user = track(TRACK_USER, L"Mine");
    ASSERT_EQ(db().addTrack(&user), 3); // ids are never reused
    const LocalTrack_S shared = track(TRACK_SHARED, L"Theirs");
    ASSERT_EQ(db().addTrack(&shared), 4);
    EXPECT_EQ(db().addTrack(nullptr), 0);

    LocalTrack_S back;
    ASSERT_TRUE(db().queryTrackById(1, &back));
    t.id = 1;
    // Lists the fields that take part in the comparison. A field added to LocalTrack_S is not
    // checked by this test until it is added here too.
    const auto fields = [](const LocalTrack_S& r) {
        return std::make_tuple(r.id, r.mapId, r.trackType, r.status, r.type, r.countryCode, r.timezone,
                               r.sName, r.fName, r.lat1, r.lon1, r.trackHeading, r.desc, r.updateDate,
                               r.maxBoundaryLat, r.minBoundaryLat, r.maxBoundaryLon, r.minBoundaryLon,
                               r.officialEdit);
    };
    EXPECT_TRUE(fields(back) == fields(t));

    LocalTrack_S byName;
    ASSERT_TRUE(db().queryTrackByName(L"Twin Ring \u8302\u6728", &byName));
    EXPECT_EQ(byName.id, 1);
    // The name is matched as plain text. Were it pasted into the SQL, the quotes would turn the
    // condition into one that is true for every row.
    EXPECT_FALSE(db().queryTrackByName(L"' OR ''='", &byName));

    EXPECT_EQ(db().countOfficialTracks(), 1);
    // Shared tracks count as user tracks here and in the lists below, hence 2: ids 3 and 4.
    EXPECT_EQ(db().countUserTracks(), 2);
    LocalTrack_S list[4];
    EXPECT_EQ(ids(list, db().queryUserTracks(list, 4)), std::vector<int>({3, 4}));
    // The second argument caps the rows written, so a caller's array of that size is enough; the
    // lowest id comes first.
    EXPECT_EQ(ids(list, db().queryUserTracks(list, 1)), std::vector<int>({3}));
    EXPECT_EQ(ids(list, db().queryOfficialTracks(list, 4)), std::vector<int>({1}));
    EXPECT_TRUE(db().existsUserTrackName(L"Mine"));
    EXPECT_FALSE(db().existsUserTrackName(L"Theirs")); // a shared track is not the user's own
    EXPECT_FALSE(db().existsUserTrackName(L""));
}

TEST_F(LocalTrackDbTest, NextNamesFollowTheNewestMatchingRow)
{
    struct Case
    {
        std::vector<const wchar_t*> names; // added in this order
        const wchar_t* nextUser;
        const wchar_t* nextLap;
    };
    // The number comes from the row added last among those with the prefix, not from the highest:
    // 9 then 7 gives 8. A last match without a readable number gives 1 and does not fall back to
    // the 3 before it. Letter case is ignored and other names are passed over, so "*user track
    // [4]" followed by "Other" gives 5. The two prefixes count separately, and a number too large
    // for an int stays at 2147483647 instead of wrapping.
    const Case cases[] = {
        {{}, L"*User Track [1]", L"Simple Lap [1]"},
        {{L"*User Track [9]", L"*User Track [7]"}, L"*User Track [8]", L"Simple Lap [1]"},
        {{L"*User Track [3]", L"*User Track [x]"}, L"*User Track [1]", L"Simple Lap [1]"},
        {{L"*User Track [3]", L"*User Track ["}, L"*User Track [1]", L"Simple Lap [1]"},
        {{L"*user track [4]", L"Other"}, L"*User Track [5]", L"Simple Lap [1]"},
        {{L"Simple Lap [2]", L"*User Track [2]", L"simple lap [11]"}, L"*User Track [3]", L"Simple Lap [12]"},
        {{L"*User Track [99999999999]"}, L"*User Track [2147483647]", L"Simple Lap [1]"},
    };
    for (const Case& c : cases)
    {
        // A new folder for each case, since rows left from the one before would decide the next
        // name.
        rootAt(testenv::makeTempDir("names"));
        for (const wchar_t* name : c.names)
        {
            const LocalTrack_S t = track(TRACK_USER, name);
            db().addTrack(&t);
        }
        EXPECT_EQ(db().getNextUserTrackName(), c.nextUser) << c.names.size();
        EXPECT_EQ(db().getNextSimpleLapName(), c.nextLap) << c.names.size();
    }

    // The store is still rooted at the last case's folder, so the name given is the capped one.
    // The text already in fName is replaced, and the chosen name and new id are written back into
    // the row.
    LocalTrack_S t = track(TRACK_USER, L"ignored");
    EXPECT_GT(db().addTrackWithNextName(&t, false), 0);
    EXPECT_EQ(t.fName, L"*User Track [2147483647]");
    LocalTrack_S lap = track(TRACK_USER, L"");
    const int id = db().addTrackWithNextName(&lap, true);
    EXPECT_EQ(lap.id, id);
    EXPECT_EQ(lap.fName, L"Simple Lap [1]");
}

TEST_F(LocalTrackDbTest, CatalogueTracksAreCopiedOnceAtFirstUse)
{
    LocalTrack_S t;
    // Neither an id the catalogue lacks nor 0 may leave a row behind; the count below checks that
    // the failed lookups added nothing.
    EXPECT_FALSE(db().queryTrackByMapId(99, &t));
    EXPECT_FALSE(db().queryTrackByMapId(0, &t));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LocalTracks;"), 0);

    ASSERT_TRUE(db().queryTrackByMapId(1, &t));
    EXPECT_EQ(t.id, 1);
    EXPECT_EQ(t.mapId, 1);
    EXPECT_EQ(t.trackType, 1);
    EXPECT_EQ(t.status, 1);
    EXPECT_EQ(t.sName, L"Alpha");
    EXPECT_EQ(t.fName, L"{\"EN\":\"Alpha\"}");
    EXPECT_EQ(t.lat1, 25.0);
    EXPECT_EQ(t.lon1, 121.0);
    EXPECT_EQ(t.trackHeading, 12.5);
    EXPECT_EQ(t.desc, L"desc");
    EXPECT_EQ(t.updateDate, 1000);
    EXPECT_EQ(std::vector<double>({t.minBoundaryLat, t.minBoundaryLon, t.maxBoundaryLat, t.maxBoundaryLon}),
              std::vector<double>({24.99, 120.99, 25.03, 121.01}));
    EXPECT_EQ(t.officialEdit, 0);

    LocalTrack_S again;
    // The second lookup finds the local row made by the first: same id, and still one row in the
    // table.
    ASSERT_TRUE(db().queryTrackByMapId(1, &again));
    EXPECT_EQ(again.id, 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LocalTracks;"), 1);

    // An offline catalogue row is copied as well.
    ASSERT_TRUE(db().queryTrackByMapId(8, &t));
    EXPECT_EQ(t.trackType, 2);

    // The last argument selects by the edit mark. The copy is unedited, so asking for an edited
    // one fails and asking for an unedited one finds it.
    EXPECT_FALSE(db().queryTrackByMapIdAndEdit(1, &t, true));
    ASSERT_TRUE(db().queryTrackByMapIdAndEdit(1, &t, false));
    EXPECT_EQ(t.id, 1);
}

TEST_F(LocalTrackDbTest, RecoveryAndCatalogueChangesReplaceOnlyUneditedCopies)
{
    // Two catalogue copies that differ only in the mark: a stays unedited and b is marked edited.
    // Removing unedited copies of both must take a's row and gate file and leave b's row.
    LocalTrack_S a, b;
    ASSERT_TRUE(db().queryTrackByMapId(1, &a));
    ASSERT_TRUE(db().queryTrackByMapId(2, &b));
    ASSERT_TRUE(db().markOfficialEdit(b.id));

    testenv::writeFile(bcns(a.id), "copied");
    EXPECT_TRUE(db().removeUneditedCopies({1, 2}));
    LocalTrack_S t;
    EXPECT_FALSE(db().queryTrackById(a.id, &t));
    EXPECT_FALSE(std::filesystem::exists(bcns(a.id)));
    ASSERT_TRUE(db().queryTrackById(b.id, &t));

    // The official gates given back: the row keeps its id, is unedited again, and what goes with
    // the change outside the store runs once its record is written.
    testenv::writeFile(bcns(b.id), "edited");
    LocalTrack_S official;
    // Fills a row from the catalogue without storing it, as the count of 1 further down confirms.
    // Giving it b's id makes the recovery replace b's row in place.
    ASSERT_TRUE(db().copyFromCatalogue(2, &official));
    official.id = b.id;
    std::vector<int> alongside;
    // Stands for the work done outside the store for session 7. It runs while the change is on
    // record as pending, and its return value decides whether the change goes on; false is tried
    // below.
    const auto clear = [&](int sessId) {
        alongside.push_back(sessId);
        EXPECT_EQ(db().pendingChanges().size(), 1u) << "recorded first";
        return true;
    };
    EXPECT_EQ(db().recoverOfficialGates(official, std::string("official"), 7, clear),
              CLocalTrackDb::GateWrite_E::written);
    EXPECT_EQ(alongside, std::vector<int>{7});
    EXPECT_EQ(testenv::readAll(bcns(b.id)), "official");
    ASSERT_TRUE(db().queryTrackById(b.id, &t));
    EXPECT_EQ(t.mapId, 2);
    EXPECT_EQ(t.officialEdit, 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LocalTracks;"), 1);
    EXPECT_TRUE(db().pendingChanges().empty());

    // What goes with it failing leaves everything as it was.
    ASSERT_TRUE(db().markOfficialEdit(b.id));
    // With the callback refusing, the gate file keeps its earlier bytes, the edit mark stays at 1
    // and the pending record is taken away again.
    EXPECT_EQ(db().recoverOfficialGates(official, std::string("again"), 7, [](int) { return false; }),
              CLocalTrackDb::GateWrite_E::unchanged);
    EXPECT_EQ(testenv::readAll(bcns(b.id)), "official");
    ASSERT_TRUE(db().queryTrackById(b.id, &t));
    EXPECT_EQ(t.officialEdit, 1);
    EXPECT_TRUE(db().pendingChanges().empty());
}

TEST_F(LocalTrackDbTest, PositionSearchesListEveryUserTrackOnce)
{
    // The search box below runs from latitude 23.5 to 24.5 around the centre 24, 121. Row 2's
    // boundary starts at 24.4 and overlaps it, although its position is a full degree from the
    // centre. Row 1 is closer at 0.9, but its boundary starts at 24.8, so it does not.
    const LocalTrack_S rows[] = {
        track(TRACK_USER, L"0.9 away, no overlap", 24.9, 121.0, {24.8, 120.9, 25.0, 121.1}), // 1
        track(TRACK_USER, L"1 away, overlap", 25.0, 121.0, {24.4, 120.9, 25.1, 121.1}),      // 2
        track(TRACK_USER, L"nearest", 24.1, 121.0, {24.0, 120.9, 24.2, 121.1}),              // 3
        track(TRACK_OFFICIAL, L"official", 24.2, 121.0, {24.1, 120.9, 24.3, 121.1}),         // 4
        track(TRACK_USER, L"no position", 0, 0),                                             // 5
        track(TRACK_USER, L"latitude 0 only", 0, 5.0),                                       // 6
        track(TRACK_SHARED, L"far", 40.0, 10.0, {39.9, 9.9, 40.1, 10.1}),                    // 7
        track(TRACK_USER, L"touching", 24.6, 121.0, {24.5, 120.9, 24.7, 121.1}),             // 8
    };
    for (const LocalTrack_S& r : rows)
        db().addTrack(&r);

    const double box[4] = {23.5, 120.5, 24.5, 121.5};
    // The searches take no array size, so the caller must provide the number of rows named by the
    // store's constant.
    LocalTrack_S near[CLocalTrackDb::kNearestRows];
    // Overlapping tracks come nearest first: 0.1, 0.2 and 1 degree from the centre give 3, 4, 2.
    // Row 8 only touches the box at 24.5, and that does not count as overlap.
    EXPECT_EQ(ids(near, db().queryNearestTracks(box, near)), std::vector<int>({3, 4, 2}));
    EXPECT_EQ(ids(near, db().queryNearestUserTracks(box, near)), std::vector<int>({3, 2}));
    std::vector<LocalTrack_S> positioned(CLocalTrackDb::kPositionRows);
    // Placed user and shared tracks whose boundary does not overlap the box, so none from the
    // nearest list appears twice. They come in id order, not by distance: row 1 at 0.9 stands
    // before row 8 at 0.6.
    EXPECT_EQ(ids(positioned.data(), db().queryUserTracksWithPosition(box, positioned.data())),
              std::vector<int>({1, 7, 8}));
    LocalTrack_S unplaced[CLocalTrackDb::kNoPositionRows];
    EXPECT_EQ(ids(unplaced, db().queryUserTracksWithoutPosition(unplaced)), std::vector<int>({5}));
    EXPECT_EQ(db().queryNearestTracks(box, nullptr), 0);
}

TEST_F(LocalTrackDbTest, UpdatesWriteTheirColumnsAndStampTheTime)
{
    LocalTrack_S t = track(TRACK_OFFICIAL, L"Base", 10, 20, {9, 19, 11, 21});
    t.mapId = 5;
    const int id = db().addTrack(&t);
    // Taken before the first update and in whole seconds like the stamp, so an update within the
    // same second still passes the >= check.
    const int before = static_cast<int>(std::time(nullptr));
    LocalTrack_S r;

    ASSERT_TRUE(db().renameTrack(id, L"Renamed"));
    EXPECT_FALSE(db().renameTrack(id, L""));
    ASSERT_TRUE(db().setTrackHeading(id, 45.5));
    // The boundary is passed as max latitude, min latitude, max longitude, min longitude, unlike
    // the min-first order of the search boxes. The four values differ, so a swapped pair would
    // show.
    ASSERT_TRUE(db().updateTrackBoundary(id, 12, 8, 22, 18));
    db().queryTrackById(id, &r);
    EXPECT_EQ(r.fName, L"Renamed");
    EXPECT_EQ(r.trackHeading, 45.5);
    EXPECT_EQ(std::vector<double>({r.maxBoundaryLat, r.minBoundaryLat, r.maxBoundaryLon, r.minBoundaryLon}),
              std::vector<double>({12, 8, 22, 18}));
    EXPECT_GE(r.updateDate, before);

    ASSERT_TRUE(db().detachFromCatalogue(id));
    db().queryTrackById(id, &r);
    EXPECT_EQ(r.mapId, 0);
    // Catalogue id first, then the boundary in the same max-before-min order, so the last
    // argument, 17, is the min longitude checked below.
    ASSERT_TRUE(db().attachToCatalogue(id, 7, 13, 7, 23, 17));
    db().queryTrackById(id, &r);
    EXPECT_EQ(r.mapId, 7);
    EXPECT_EQ(r.minBoundaryLon, 17);

    // New gates bring their geometry, mark an official track edited and clear the mark on other
    // kinds; the gate file holds them, and no record of the change stays.
    for (int kind : {TRACK_OFFICIAL, TRACK_SHARED, TRACK_USER})
    {
        // The official kind must come first in the loop: r still holds the attached row then, and
        // is overwritten by the query at the end of each pass.
        LocalTrack_S g = kind == TRACK_OFFICIAL ? r : track(kind, L"Other");
        if (kind != TRACK_OFFICIAL)
        {
            // Stored as edited on purpose, so the 0 expected after the gate change shows that the
            // mark was cleared and was not simply never set.
            g.officialEdit = 1;
            g.id = db().addTrack(&g);
        }
        g.type = L"OT";
        g.lat1 = 11.5;
        int err = -1;
        ASSERT_EQ(db().replaceTrackGates(g, std::string("gates of ") + std::to_string(kind), &err),
                  CLocalTrackDb::GateWrite_E::written);
        EXPECT_EQ(err, 0);
        db().queryTrackById(g.id, &r);
        EXPECT_EQ(r.officialEdit, kind == TRACK_OFFICIAL ? 1 : 0) << kind;
        EXPECT_EQ(r.type, L"OT");
        EXPECT_EQ(r.lat1, 11.5);
        EXPECT_EQ(testenv::readAll(bcns(g.id)), "gates of " + std::to_string(kind));
        EXPECT_TRUE(db().pendingChanges().empty());
    }

    // Ids below 1 change nothing.
    const int rows = scalar("SELECT COUNT(*) FROM LocalTracks WHERE mapId=7;");
    EXPECT_FALSE(db().deleteTrack(0));
    EXPECT_FALSE(db().detachFromCatalogue(-1));
    EXPECT_FALSE(db().markOfficialEdit(0));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LocalTracks WHERE mapId=7;"), rows);
}

TEST_F(LocalTrackDbTest, DeletingATrackRemovesItsGateFile)
{
    const LocalTrack_S t = track(TRACK_USER, L"Gone");
    const int id = db().addTrack(&t);
    std::filesystem::create_directories(m_data + "/maps/bcns");
    testenv::writeFile(bcns(id), "gates");
    // True needs both the row and its gate file to go; in the round-trip test the same call gives
    // false for a row without a gate file.
    EXPECT_TRUE(db().deleteTrack(id));
    EXPECT_FALSE(std::filesystem::exists(bcns(id)));
    LocalTrack_S r;
    EXPECT_FALSE(db().queryTrackById(id, &r));
}

// A track store made anew (lost, or its damaged copy kept aside) or put back from an older copy
// beside the gate files it had given out: a new track takes an id above every gate file there,
// and the kept files stay byte for byte as they were.
TEST_F(LocalTrackDbTest, ANewTrackBesideKeptGateFilesTakesAnIdAboveThem)
{
    const struct
    {
        const char* what;
        bool olderCopy; // else the store is made anew
    } cases[] = {{"made anew", false}, {"an older copy put back", true}};
    for (const auto& c : cases)
    {
        rootAt(testenv::makeTempDir("kept"));
        LocalTrack_S t = track(TRACK_USER, L"First");
        ASSERT_GT(db().addTrackWithGates(&t, CLocalTrackDb::NewName_E::given, std::string("first")), 0) << c.what;
        const std::string older = m_data + "/older.db";
        // Copied while the store knows only id 1. Put back later, it stands beside gate files for
        // ids 1 to 3.
        std::filesystem::copy_file(file(), older);
        std::map<std::string, std::string> kept;
        for (const wchar_t* name : {L"Second", L"Third"})
        {
            LocalTrack_S more = track(TRACK_USER, name);
            const int id = db().addTrackWithGates(&more, CLocalTrackDb::NewName_E::given, std::string("gates"));
            ASSERT_GT(id, 0) << c.what;
        }
        for (const auto& e : std::filesystem::directory_iterator(m_data + "/maps/bcns"))
            kept[e.path().string()] = testenv::readAll(e.path().string());
        ASSERT_EQ(kept.size(), 3u) << c.what;

        std::filesystem::remove(file());
        if (c.olderCopy)
            std::filesystem::rename(older, file());
        // The file was removed or exchanged underneath the store, so it has to be rooted again to
        // take up what is there now.
        db().rootAt(wide(m_data));
        LocalTrack_S fresh = track(TRACK_USER, L"Fresh");
        int err = -1;
        const int id = db().addTrackWithGates(&fresh, CLocalTrackDb::NewName_E::given, std::string("fresh"), &err);
        // Going by its rows alone, a new table would hand out 1 and the older copy 2, and the
        // fresh gates would overwrite a kept file. The gate files reach 3, so the id must be 4 or
        // more.
        EXPECT_GT(id, 3) << c.what << " (errno " << err << ")";
        for (const auto& [path, bytes] : kept)
            EXPECT_EQ(testenv::readAll(path), bytes) << c.what << ": " << path;
    }
}

TEST_F(LocalTrackDbTest, GateFileFormIsToldByItsFirstLine)
{
    std::filesystem::create_directories(m_data + "/maps/bcns");
    // Puts the byte order mark FF FE before the UTF-16LE text.
    auto utf16 = [](const std::wstring& s) { return "\xFF\xFE" + plat::wideToUtf16le(s); };
    testenv::writeFile(bcns(2), "");
    testenv::writeFile(bcns(3), utf16(L"0, 1.0, 2.0, 3.0, 4.0\r\n"));
    testenv::writeFile(bcns(4), utf16(L"0, 1.0, 2.0, 3.0, 4.0, 90.0\r\n3, 1, 2, 3\r\n"));
    testenv::writeFile(bcns(5), "0, 1.0, 2.0, 3.0, 4.0, 90.0\r\n");
    // Six fields on the first line make a file current, five do not. File 4 passes although its
    // second line has only four fields, and file 5 passes without a byte order mark. An empty file
    // counts as current; a missing one (id 1) and id 0 do not.
    const std::pair<int, bool> cases[] = {{1, false}, {2, true}, {3, false},
                                          {4, true},  {5, true}, {0, false}};
    for (const auto& [id, current] : cases)
        EXPECT_EQ(db().isBcnsFileCurrent(id), current) << id;
}

TEST_F(LocalTrackDbTest, OlderFileGetsTheEditColumnAndItsEditedTracksMarked)
{
    // Prepared by hand and not through the fixture's rootAt(), which would let the store create
    // its present table before the older one is in place.
    const std::string data = testenv::makeTempDir("old");
    std::filesystem::create_directories(data + "/maps");
    {
        sqlite3* c = nullptr;
        sqlite3_open((data + "/maps/local_tracks.db").c_str(), &c);
        sqlite3_exec(
            c,
            "CREATE TABLE LocalTracks(id INTEGER PRIMARY KEY AUTOINCREMENT,mapId INTEGER DEFAULT 0,trackType "
            "INTEGER DEFAULT 0,status INTEGER DEFAULT -1,type TEXT,countryCode TEXT,timezone INTEGER,sName "
            "TEXT,fName TEXT,lat1 DOUBLE DEFAULT 0,lon1 DOUBLE DEFAULT 0,trackHeading DOUBLE DEFAULT "
            "0,desc TEXT,updateDate INTEGER DEFAULT 0,maxBoundaryLat DOUBLE DEFAULT 0,minBoundaryLat "
            "DOUBLE DEFAULT 0,maxBoundaryLon DOUBLE DEFAULT 0,minBoundaryLon DOUBLE DEFAULT 0);"
            "INSERT INTO LocalTracks(mapId,trackType,sName) VALUES(1,1,'Same'),(2,1,'Changed'),"
            "(3,1,'NoLocal'),(4,1,'NoOfficial'),(5,1,'Extra'),(0,3,'User');",
            nullptr, nullptr, nullptr);
        sqlite3_close(c);
    }
    const char* names[] = {"Same", "Changed", "NoLocal", "NoOfficial", "Extra"};
    for (int id = 1; id <= 5; ++id)
    {
        const std::string official =
            data + "/maps/bcnx/" + names[id - 1] + "_" + std::to_string(id) + ".bcnx";
        // Track 4 gets neither an official nor a local gate file and track 3 only the official
        // one. The others get a local file converted from the official one, so at first the two
        // agree.
        if (id != 4)
            writeBcnx(official, 2);
        std::filesystem::create_directories(data + "/maps/bcns");
        if (id != 3 && id != 4)
            convertBcnToBcns(wide(official), wide(data + "/maps/bcns/" + std::to_string(id) + ".bcns"));
    }
    auto edit = [&](int id, auto change) {
        const std::string path = data + "/maps/bcns/" + std::to_string(id) + ".bcns";
        std::string bytes = testenv::readAll(path);
        change(bytes);
        testenv::writeFile(path, bytes);
    };
    // The file is UTF-16LE and ends in a line break of four bytes, so the low byte of the last
    // digit lies six bytes from the end.
    edit(2, [](std::string& b) { b[b.size() - 6] = '1'; }); // last digit of the last heading
    edit(5, [](std::string& b) { b += plat::wideToUtf16le(L"3, 0, 0, 0, 0, 0\r\n"); });

    // Has to be in place before the store is rooted, because the upgrade writes its log line
    // during that call.
    testenv::DebugLogCapture log;
    m_data = data;
    CTrackMapDb::getInstance().rootAt(wide(data));
    db().rootAt(wide(data));
    // A track is marked when its local gates differ from the official ones, by a changed digit (2)
    // or an added gate (5), or when only the official file exists (3). With neither file (4), or
    // for a user track (6), it stays unmarked.
    const std::pair<int, int> expected[] = {{1, 0}, {2, 1}, {3, 1}, {4, 0}, {5, 1}, {6, 0}};
    for (const auto& [id, edited] : expected)
        EXPECT_EQ(scalar("SELECT officialEdit FROM LocalTracks WHERE id=" + std::to_string(id) + ";"), edited)
            << id;
    EXPECT_EQ(log.text(), L"[CLocalTrackDb::initDb] add column 'officialEdit' ... [success]\n\n");

    // The next start finds the column and neither logs nor marks again.
    {
        sqlite3* c = nullptr;
        sqlite3_open(file().c_str(), &c);
        // Track 2's gate file still differs from the official one, so a second marking run would
        // set this back to 1; the 0 read after the next start shows that none took place.
        sqlite3_exec(c, "UPDATE LocalTracks SET officialEdit=0 WHERE id=2;", nullptr, nullptr, nullptr);
        sqlite3_close(c);
    }
    db().rootAt(wide(data));
    EXPECT_EQ(scalar("SELECT officialEdit FROM LocalTracks WHERE id=2;"), 0);
    EXPECT_EQ(log.text(), L"[CLocalTrackDb::initDb] add column 'officialEdit' ... [success]\n\n");
}

TEST_F(LocalTrackDbTest, EightThreadsAddAndQueryWithoutErrorsOrDuplicateNames)
{
    testenv::DebugLogCapture log;
    constexpr int kThreads = 8;
    constexpr int kEach = 20;
    // The threads only count what goes wrong, and the main thread asserts on the sum after joining
    // them.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
            {
                LocalTrack_S mine =
                    track(TRACK_USER, L"", 24.0 + t, 121.0 + i, {23.9 + t, 120.9 + i, 24.1 + t, 121.1 + i});
                // Choosing the name and adding the row are one call. With getNextUserTrackName()
                // followed by addTrack(), two threads could read the same newest row and store the
                // same name.
                const int id = db().addTrackWithNextName(&mine, false);
                LocalTrack_S back;
                if (id <= 0 || !db().queryTrackById(id, &back) || back.fName != mine.fName ||
                    !db().existsUserTrackName(mine.fName))
                    ++failures;
                LocalTrack_S copy;
                // The threads keep asking for catalogue tracks 1 and 2, so the first copies are
                // raced for; exactly two official rows may exist at the end.
                if (!db().queryTrackByMapId(1 + i % 2, &copy))
                    ++failures;
                const double box[4] = {23.5 + t, 120.5 + i, 24.5 + t, 121.5 + i};
                LocalTrack_S near[CLocalTrackDb::kNearestRows];
                // The thread's own track lies at the centre of this box and its boundary reaches
                // 0.1 degree around it, so at least one row must be found whatever the other
                // threads have added.
                if (db().queryNearestUserTracks(box, near) < 1)
                    ++failures;
                db().getNextUserTrackName();
                db().countUserTracks();
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);

    ASSERT_EQ(db().countUserTracks(), kThreads * kEach);
    std::vector<LocalTrack_S> all(kThreads * kEach);
    ASSERT_EQ(db().queryUserTracks(all.data(), kThreads * kEach), kThreads * kEach);
    std::set<std::wstring> names;
    for (const auto& t : all)
        names.insert(t.fName.str());
    EXPECT_EQ(names.size(), size_t(kThreads * kEach));
    // 8 * 20 = 160 tracks with 160 different names, one of them numbered 160: the numbering ran on
    // across the threads.
    EXPECT_EQ(names.count(L"*User Track [160]"), 1u);
    // Each catalogue track was copied once although every thread asked for it.
    EXPECT_EQ(db().countOfficialTracks(), 2);
    EXPECT_EQ(log.text().find(L"err:"), std::wstring::npos);
}

TEST_F(LocalTrackDbTest, UnopenableStoreLogsAndAnswersEmpty)
{
    const std::string broken = testenv::makeTempDir("broken");
    // With a plain file called maps, the path maps/local_tracks.db can be neither opened nor
    // created.
    testenv::writeFile(broken + "/maps", "a file where the folder belongs");
    testenv::DebugLogCapture log;
    db().rootAt(wide(broken));
    const LocalTrack_S t = track(TRACK_USER, L"x");
    EXPECT_EQ(db().addTrack(&t), 0);
    EXPECT_EQ(db().countUserTracks(), 0);
    // Without a readable store the name falls back to the one an empty list would give.
    EXPECT_EQ(db().getNextUserTrackName(), L"*User Track [1]");
    // rfind with position 0 matches only at the very start, so the failed open must be the first
    // thing logged.
    EXPECT_EQ(log.text().rfind(L"[CLocalTrackDb::openDb] err: ", 0), 0u);
    // The lock was given back each time: another operation still runs.
    EXPECT_FALSE(db().renameTrack(1, L"y"));
}
// A write the store cannot make names the cause it met, found in its folder where SQLite kept none
// (a journal a locked folder refuses is tried again read-only, and only that try's errno is kept):
// the gate file and the store stay as they were.
TEST_F(LocalTrackDbTest, AWriteTheFolderRefusesNamesItsCauseAndChangesNothing)
{
    LocalTrack_S t = track(TRACK_USER, L"*Home");
    const int id = db().addTrackWithGates(&t, CLocalTrackDb::NewName_E::given, std::string("old gates"));
    ASSERT_GT(id, 0);
    const std::string maps = m_data + "/maps";
    const std::string before = testenv::readAll(file());
    testenv::FolderWriteStops stops(maps);
    bool lockable = true;
    for (const auto& s : stops.stops())
    {
        SCOPED_TRACE(s.what);
        LocalTrack_S g;
        // Read anew in every pass, so the gate change starts from the row as stored and not from
        // one altered in the pass before.
        ASSERT_TRUE(db().queryTrackById(id, &g));
        g.type = L"OT";
        int gateErr = 0;
        // False means this way of stopping writes has no effect here. The pass is left out and
        // remembered, and the remaining ones still run.
        if (!s.stop(true))
        {
            lockable = false;
            continue;
        }
        const CLocalTrackDb::GateWrite_E outcome = db().replaceTrackGates(g, std::string("new gates"), &gateErr);
        const bool renamed = db().renameTrack(id, L"*Away");
        // Read straight after the rename and before the folder is released, so it belongs to that
        // failed write and to no later call.
        const int renameErr = db().lastWriteErrno();
        // Released before the checks, so that the files can be read back and the next pass starts
        // with a writable folder.
        s.stop(false);
        EXPECT_EQ(outcome, CLocalTrackDb::GateWrite_E::unchanged);
        EXPECT_EQ(writeFaultOfError(gateErr), s.fault) << std::strerror(gateErr);
        EXPECT_FALSE(renamed);
        EXPECT_EQ(writeFaultOfError(renameErr), s.fault) << std::strerror(renameErr);
        EXPECT_EQ(testenv::readAll(bcns(id)), "old gates");
        EXPECT_EQ(testenv::readAll(file()), before);
    }
    // Reported only after the loop, so the stops that do work here have been checked before the
    // test is marked as skipped.
    if (!lockable)
        GTEST_SKIP() << "this file system cannot keep a folder from being written: the read-only row did not run";
}
} // namespace
