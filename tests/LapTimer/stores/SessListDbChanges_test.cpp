// Deleting sessions with their files and comparison references, and the single-field updates
// with the way each one resolves its id.

#include "SessListFixture.h"

#include "SessDb.h"
#include "WayPoint.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Fixture for the tests that change stored sessions. The helpers put rows into a table and small
// SQLite files beside it, named after the session ids, so a test can check after one store call
// what became of the row, of the rows that refer to it, of the files and of the current record
// held in memory.
class SessListChangeTest : public sesslisttest::StoreTest
{
protected:
    // Adds a sprint session and returns its new id, which the tests use to build file names and
    // references. A comparison id of 0 means the slot is empty.
    int insert(int comp1 = 0, int comp2 = 0)
    {
        SessList_S s;
        s.raceType = RACE_SPRINT;
        s.driver = L"Ann";
        s.comp1 = comp1;
        s.comp2 = comp2;
        return store()->insertSession(s);
    }
    std::string file(const std::string& name) const { return sessionsDir() + "/" + name; }
    // A real SQLite file with one table, as a session's point or analysis file.
    void makeDbFile(const std::string& name)
    {
        // The ASSERT macros leave only this helper when they fail, not the test that called it.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file(name).c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE lap(id INTEGER);", nullptr, nullptr, nullptr), SQLITE_OK);
        // Closed before the store is asked to delete the file, since an open handle can block
        // removal on some platforms.
        sqlite3_close(db);
    }
};

// Covers each way a row can refer to the deleted session: first slot, second slot, both, or
// neither. A freed first slot is filled from the second, so a remaining comparison sits in comp1.
TEST_F(SessListChangeTest, DeleteRemovesRowFilesAndComparisonReferences)
{
    const int gone = insert();
    const int b = insert(gone, 0);
    const int c = insert(b, 0);
    // Row b has to exist before c can refer to it, so b's second slot can only be filled
    // afterwards. This makes b the row with the deleted id first and another id second.
    rawExec("UPDATE SessList SET comp2=" + std::to_string(c) + " WHERE id=" + std::to_string(b) + ";");
    const int d = insert(c, gone); // second slot only
    const int both = insert(gone, gone);
    const int other = insert(c, b); // no reference
    makeDbFile("sess_" + std::to_string(gone) + ".db");
    makeDbFile("sana_" + std::to_string(gone) + ".db");
    makeDbFile("sana_" + std::to_string(gone) + "_" + std::to_string(b) + ".db");
    makeDbFile("sess_" + std::to_string(b) + ".db");
    SessList_S* cur = store()->setCurSession(gone);

    EXPECT_TRUE(store()->deleteSession(gone));

    EXPECT_EQ(store()->countAllSessions(), 5);
    // A lookup that finds no row yields a record with id 0.
    EXPECT_EQ(row(gone).id, 0);
    EXPECT_FALSE(fs::exists(file("sess_" + std::to_string(gone) + ".db")));
    EXPECT_FALSE(fs::exists(file("sana_" + std::to_string(gone) + ".db")));
    // Comparison analyses and other sessions' files stay.
    EXPECT_TRUE(fs::exists(file("sana_" + std::to_string(gone) + "_" + std::to_string(b) + ".db")));
    EXPECT_TRUE(fs::exists(file("sess_" + std::to_string(b) + ".db")));

    struct Expect
    {
        int id;
        int comp1;
        int comp2;
    };
    // With ids counted from 1, gone is 1, b is 2 and c is 3. Row b goes from (1, 3) to (3, 0), d
    // from (3, 1) to (3, 0) and both from (1, 1) to (0, 0). Rows c and other never named session 1
    // and keep their values.
    const Expect rows[] = {{b, c, 0}, {c, b, 0}, {d, c, 0}, {both, 0, 0}, {other, c, b}};
    for (const Expect& e : rows)
    {
        const SessList_S s = row(e.id);
        EXPECT_EQ(s.comp1, e.comp1) << "row " << e.id;
        EXPECT_EQ(s.comp2, e.comp2) << "row " << e.id;
        EXPECT_EQ(s.driver, L"Ann");
    }
    // The current record is not told.
    EXPECT_EQ(store()->getCurSession(), cur);
    EXPECT_EQ(cur->id, gone);
}

TEST_F(SessListChangeTest, DeleteWithMissingFilesOrAMissingRow)
{
    const int a = insert();
    // Having no files to remove does not count as a failure.
    EXPECT_TRUE(store()->deleteSession(a)); // no files at all
    EXPECT_EQ(store()->countAllSessions(), 0);

    // No row, but files and references of that id: both still go.
    const int ref = insert(77, 0);
    makeDbFile("sess_77.db");
    makeDbFile("sana_77.db");
    // A delete that matches no row still succeeds, so the result does not tell whether the session
    // existed.
    EXPECT_TRUE(store()->deleteSession(77));
    EXPECT_FALSE(fs::exists(file("sess_77.db")));
    EXPECT_FALSE(fs::exists(file("sana_77.db")));
    EXPECT_EQ(row(ref).comp1, 0);

    // This file would match id 0, so it shows whether a rejected id gets as far as removing files.
    makeDbFile("sess_0.db");
    EXPECT_FALSE(store()->deleteSession(0));
    EXPECT_FALSE(store()->deleteSession(-4));
    EXPECT_TRUE(fs::exists(file("sess_0.db")));
    // The one row left is the one that referred to 77.
    EXPECT_EQ(store()->countAllSessions(), 1);
}

// File removal cannot be rolled back, so the row has to go first and the files only once that has
// worked. The references must not be cleared either while the session still exists.
TEST_F(SessListChangeTest, AFailedDeleteKeepsTheFilesAndReferences)
{
    const int a = insert();
    const int b = insert(a, 0);
    makeDbFile("sess_" + std::to_string(a) + ".db");
    makeDbFile("sana_" + std::to_string(a) + ".db");
    // RAISE(ABORT) makes the DELETE statement itself fail while the database stays readable for
    // the checks below.
    rawExec("CREATE TRIGGER keep BEFORE DELETE ON SessList BEGIN SELECT RAISE(ABORT, 'kept'); END;");

    EXPECT_FALSE(store()->deleteSession(a));
    EXPECT_EQ(row(a).id, a);
    EXPECT_TRUE(fs::exists(file("sess_" + std::to_string(a) + ".db")));
    EXPECT_TRUE(fs::exists(file("sana_" + std::to_string(a) + ".db")));
    EXPECT_EQ(row(b).comp1, a);
}

// Pins the upper bound on the rows one delete rewrites, using one row more than the bound.
TEST_F(SessListChangeTest, AtMost1024ReferringRowsAreRewritten)
{
    const int gone = insert();
    std::vector<SessList_S> many(1025);
    for (SessList_S& s : many)
    {
        s.comp1 = gone;
        // A filled second slot makes the rewrite visible: (gone, 3) must turn into (3, 0).
        s.comp2 = 3;
    }
    ASSERT_TRUE(store()->insertSessions(many.data(), 1025));
    ASSERT_TRUE(store()->deleteSession(gone));
    // The batch gets consecutive ids after gone. If gone is 1, the rows are 2 to 1026, the 1024th
    // is row 1025 and still rewritten, and row 1026 keeps its reference.
    const int first = gone + 1;
    EXPECT_EQ(row(first).comp1, 3);
    EXPECT_EQ(row(first).comp2, 0);
    EXPECT_EQ(row(first + 1023).comp1, 3);
    EXPECT_EQ(row(first + 1024).comp1, gone);
    EXPECT_EQ(row(first + 1024).comp2, 3);
}

// A session with a value of its own in every column the updates touch.
SessList_S baseSession()
{
    SessList_S s;
    s.gid = 5;
    s.uid = 6;
    s.mark = 1;
    s.markName = L"Old";
    s.respCode = 200;
    s.userName = L"web";
    s.raceType = RACE_SPRINT;
    s.mapId = 41;
    // Differs from both the 1 that the drag switch writes and the -1 that the circuit types write,
    // so either change shows.
    s.dragType = 3;
    s.sName = L"Monza";
    s.unit = 0;
    s.diffLat = 0.5;
    s.laps = 7;
    s.bestLapNo = 2;
    s.bestLapTime = 83.5;
    s.strBestLapTime = L"01:23.500";
    s.driver = L"Ann";
    s.desc = L"dry";
    s.carWeight = 1000;
    s.racerWeight = 70;
    // These ids need no rows behind them, as the updates under test store or clear the slots
    // without following them.
    s.comp1 = 11;
    s.comp2 = 12;
    s.minValidLapTime = 30;
    s.nHz = 10;
    return s;
}

// Puts a whole row into one string, so a single comparison also catches a column that should not
// have changed, and a failure prints both rows. The id is part of the text, so two different rows
// never compare equal. %g keeps six significant digits, so test values must differ within those.
std::string rowText(const SessList_S& s)
{
    CString t;
    t.Format(
        L"%d|%d|%d|%d|%s|%d|%s|%d|%d|%d|%s|%d|%d|%g|%g|%g|%g|%s|%d|%s|%g|%g|%g|%d|%d|%d|%s|%g|%d|%s|%s|%g|%g|"
        L"%d|%d|%s|%d|%d",
        s.id, s.gid, s.uid, s.devModel, s.markName.GetString(), s.mark, s.userName.GetString(), s.respCode,
        s.raceType, s.mapId, s.sName.GetString(), s.dragType, s.unit, s.centerLat, s.centerLon, s.diffLat,
        s.diffLon, s.startDateTime.GetString(), s.startTime, s.strTotalTime.GetString(), s.duration,
        s.distance, s.maxSpd, s.maxSpdLapNo, s.laps, s.bestLapNo, s.strBestLapTime.GetString(), s.bestLapTime,
        s.videoNum, s.folderName.GetString(), s.desc.GetString(), s.carWeight, s.racerWeight, s.comp1,
        s.comp2, s.driver.GetString(), s.minValidLapTime, s.nHz);
    return plat::wideToUtf8(t.str());
}

// One update together with its effect on a record. The same call runs with an explicit id and with
// 0, so the id is left as a parameter.
struct UpdateCase
{
    const char* name;
    std::function<bool(int id)> apply;
    // What the row (and the current record, when meant) must look like afterwards.
    std::function<void(SessList_S&)> expect;
};

std::vector<UpdateCase> updateCases()
{
    // Captured by value below, because the lambdas are called after this function has returned.
    CSessListDb* db = CSessListDb::getInstance();
    return {
        {"changeToDragSession", [=](int id) { return db->changeToDragSession(1, L"0-60 mph 'x' %", 1, id); },
         [](SessList_S& s) {
             // The track and both comparisons are cleared, while laps and best lap stay as they
             // were.
             s.raceType = RACE_DRAG;
             s.mapId = 0;
             s.dragType = 1;
             s.sName = L"0-60 mph 'x' %";
             s.unit = 1;
             s.comp1 = 0;
             s.comp2 = 0;
         }},
        {"updateUnit", [=](int id) { return db->updateUnit(2, id); }, [](SessList_S& s) { s.unit = 2; }},
        {"mark", [=](int id) { return db->updateMark(true, L"O'Brien %_ \"q\"", id); },
         [](SessList_S& s) {
             // The quotes, percent sign and underscore must be stored as plain text.
             s.mark = 1;
             s.markName = L"O'Brien %_ \"q\"";
         }},
        {"unmark", [=](int id) { return db->updateMark(false, L"", id); },
         [](SessList_S& s) {
             s.mark = 0;
             s.markName = L"";
         }},
        {"updateDriver", [=](int id) { return db->updateDriver(L"Zo\u00eb \"Z\" O'Hara", id); },
         [](SessList_S& s) { s.driver = L"Zo\u00eb \"Z\" O'Hara"; }},
        {"updateDesc", [=](int id) { return db->updateDesc(L"a\r\nb'); DROP TABLE SessList;--", id); },
         [](SessList_S& s) { s.desc = L"a\r\nb'); DROP TABLE SessList;--"; }},
        {"updateCompareSessions", [=](int id) { return db->updateCompareSessions(7, 0, id); },
         [](SessList_S& s) {
             // The first slot is set and the second emptied in one call, so both values must be
             // written, including the 0.
             s.comp1 = 7;
             s.comp2 = 0;
         }},
        {"updateWeights", [=](int id) { return db->updateWeights(1234.5, 77.25, id); },
         [](SessList_S& s) {
             s.carWeight = 1234.5;
             s.racerWeight = 77.25;
         }},
        {"updateMinValidLapTime", [=](int id) { return db->updateMinValidLapTime(45, id); },
         [](SessList_S& s) { s.minValidLapTime = 45; }},
        // A circuit category or rally clears the drag condition and keeps track, laps and comparisons.
        {"changeRaceType 2", [=](int id) { return db->changeRaceType(RACE_QUALIFY, id); },
         [](SessList_S& s) {
             s.raceType = RACE_QUALIFY;
             s.dragType = -1;
         }},
        {"changeRaceType 6", [=](int id) { return db->changeRaceType(RACE_RALLY, id); },
         [](SessList_S& s) {
             s.raceType = RACE_RALLY;
             s.dragType = -1;
         }},
        // Drag alone changes nothing but the type.
        {"changeRaceType 4", [=](int id) { return db->changeRaceType(RACE_DRAG, id); },
         [](SessList_S& s) { s.raceType = RACE_DRAG; }},
    };
}

// Runs each update three ways: with id 0 and no current session, with an explicit id, and with id
// 0 while a session is current. Only the last may touch the record in memory.
TEST_F(SessListChangeTest, SingleFieldUpdatesResolveTheirId)
{
    for (const UpdateCase& c : updateCases())
    {
        SCOPED_TRACE(c.name);
        // Repeats the fixture's set-up for each case, in addition to the run made before the test
        // body.
        SetUp();
        SessList_S base = baseSession();
        const int id = store()->insertSession(base);
        // An identical second row reveals an update that is not limited to its id.
        const int neighbour = store()->insertSession(base);
        // Read back from the table rather than taken from base, so that it carries the id and the
        // values as stored.
        SessList_S before = row(id);
        SessList_S expected = before;
        c.expect(expected);
        const std::string untouched = rowText(row(neighbour));

        // No current session: id 0 changes nothing.
        EXPECT_FALSE(c.apply(0));
        EXPECT_EQ(rowText(row(id)), rowText(before));

        // The current session's own id, given explicitly: the row only.
        SessList_S* cur = store()->setCurSession(id);
        EXPECT_TRUE(c.apply(id));
        EXPECT_EQ(rowText(row(id)), rowText(expected));
        // An explicit id leaves the current record alone even when it names that very session.
        EXPECT_EQ(rowText(*cur), rowText(before));
        EXPECT_EQ(rowText(row(neighbour)), untouched);

        // Id 0: the row and the current record.
        ASSERT_TRUE(store()->updateSession(&before));
        store()->setCurSession(id);
        EXPECT_TRUE(c.apply(0));
        EXPECT_EQ(rowText(row(id)), rowText(expected));
        // The record is updated in place, so pointers handed out earlier stay usable.
        EXPECT_EQ(store()->getCurSession(), cur);
        EXPECT_EQ(rowText(*cur), rowText(expected));
        EXPECT_EQ(rowText(row(neighbour)), untouched);
        // The next case begins by expecting id 0 to fail, which needs no session to be current.
        store()->setCurSession(0);
    }
}

// Compares the two ways of changing the type of the current session: the drag switch edits the
// record in place, while changeRaceType loads it again and loses the attached summaries.
TEST_F(SessListChangeTest, ChangingTheCurrentRaceTypeReloadsItWithoutSummaries)
{
    SessList_S base = baseSession();
    const int id = store()->insertSession(base);
    SessList_S* cur = store()->setCurSession(id);
    CompareSessInfo_S info;
    info.sessId = cur->comp1;
    store()->setCompareInfo(cur, &info);

    // A drag switch keeps the summaries although the comparisons are gone.
    store()->changeToDragSession(0, L"0-100", 0, 0);
    CompareSessInfo_S* one = nullptr;
    CompareSessInfo_S* two = nullptr;
    store()->getCompareInfos(&one, &two);
    EXPECT_NE(one, nullptr);
    EXPECT_EQ(cur->comp1, 0);

    store()->changeRaceType(RACE_ENDURANCE, 0);
    // Pointer one still holds the value from the first call, so null here means the call itself
    // cleared it.
    store()->getCompareInfos(&one, &two);
    EXPECT_EQ(one, nullptr);
    EXPECT_EQ(store()->getCurSession(), cur);
    EXPECT_EQ(cur->raceType, RACE_ENDURANCE);
}

// Switching to the data log type computes the total time and distance from the first and last way
// points and clears track, drag, lap and comparison values.
TEST_F(SessListChangeTest, DataLogTypeTakesDurationAndDistanceFromThePointFile)
{
    struct Case
    {
        int span;
        const wchar_t* total;
    };
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds. 360000 seconds are exactly 100 hours,
    // showing that the hours may take three digits and do not wrap into days.
    const Case cases[] = {{3725, L"01:02:05"}, {360000, L"100:00:00"}, {59, L"00:00:59"}};
    for (const Case& c : cases)
    {
        SessList_S base = baseSession();
        base.centerLat = 22.5;
        base.startTime = 1700000000;
        const int id = store()->insertSession(base);
        std::vector<WayPoint_S> pts(3, WayPoint_S{});
        for (int i = 0; i < 3; ++i)
        {
            pts[i].id = i + 1;
            pts[i].rcr[0] = 'T';
            // The points lie at the start, the middle and the end of the span. For 3725 the
            // offsets are 0, 1862 and 3725.
            pts[i].time = 1700000000 + c.span * i / 2;
            pts[i].ms = i == 2 ? 999 : 0; // milliseconds take no part
            // Gives 1.25, 4.75 and 8.25. The first is not zero, so the expected 7.0 is the last
            // minus the first and not simply the last reading.
            pts[i].distance = 1.25 + i * 3.5;
        }
        // The temporary object is gone at the end of this statement, before the type change reads
        // the points.
        ASSERT_TRUE(CSessDb(id, L"").insertWayPoints(pts.data(), 3));

        EXPECT_TRUE(store()->changeRaceType(RACE_DATALOG, id));
        const SessList_S s = row(id);
        EXPECT_EQ(s.raceType, RACE_DATALOG);
        EXPECT_EQ(s.strTotalTime, c.total);
        EXPECT_EQ(s.duration, c.span);
        EXPECT_DOUBLE_EQ(s.distance, 7.0);
        EXPECT_EQ(s.mapId, 0);
        EXPECT_EQ(s.dragType, -1);
        EXPECT_TRUE(s.sName.IsEmpty());
        EXPECT_EQ(s.diffLat, 0);
        EXPECT_EQ(s.laps, 0);
        EXPECT_EQ(s.bestLapNo, 0);
        EXPECT_EQ(s.bestLapTime, 0);
        EXPECT_EQ(s.strBestLapTime, L"00:00.000");
        EXPECT_EQ(s.comp1, 0);
        EXPECT_EQ(s.comp2, 0);
        // The rest stays.
        EXPECT_EQ(s.centerLat, 22.5);
        EXPECT_EQ(s.startTime, 1700000000);
        EXPECT_EQ(s.markName, L"Old");
        EXPECT_EQ(s.driver, L"Ann");
        EXPECT_EQ(s.minValidLapTime, 30);
        EXPECT_EQ(s.userName, L"web");
    }

    // No way points: all zero.
    SessList_S base = baseSession();
    const int empty = store()->insertSession(base);
    store()->changeRaceType(RACE_DATALOG, empty);
    EXPECT_EQ(row(empty).strTotalTime, L"00:00:00");
    EXPECT_EQ(row(empty).duration, 0);
    EXPECT_EQ(row(empty).distance, 0);

    // No row: nothing written and no point file made for it.
    EXPECT_FALSE(store()->changeRaceType(RACE_DATALOG, 999));
    // Opening a missing SQLite database normally creates it, so the row has to be looked up before
    // the point file is opened.
    EXPECT_FALSE(fs::exists(sessionsDir() + "/sess_999.db"));
}

// Unlike the single-field updates, this one does not take id 0 as the current session, and it
// leaves the current record unchanged even when given that session's id.
TEST_F(SessListChangeTest, ResetWebUserUnlinksTheRowOnly)
{
    SessList_S base = baseSession();
    const int id = store()->insertSession(base);
    SessList_S* cur = store()->setCurSession(id);
    const std::string before = rowText(*cur);

    EXPECT_FALSE(store()->resetWebUser(0));
    EXPECT_EQ(rowText(row(id)), before);

    EXPECT_TRUE(store()->resetWebUser(id));
    // Copied from the current record, which still holds the old values, so only the four link
    // columns may differ.
    SessList_S expected = *cur;
    expected.gid = 0;
    expected.uid = 0;
    expected.userName = L"--";
    expected.respCode = -1;
    EXPECT_EQ(rowText(row(id)), rowText(expected));
    EXPECT_EQ(rowText(*cur), before);
}

// The result speaks for the table only. After a failed write the record in memory is ahead of its
// row until it is loaded again.
TEST_F(SessListChangeTest, TheCurrentRecordTakesTheValueEvenWhenTheWriteFails)
{
    SessList_S base = baseSession();
    const int id = store()->insertSession(base);
    SessList_S* cur = store()->setCurSession(id);
    // The trigger goes in after the insert and blocks updates only, so the row can still be read.
    rawExec("CREATE TRIGGER frozen BEFORE UPDATE ON SessList BEGIN SELECT RAISE(ABORT, 'frozen'); END;");

    EXPECT_FALSE(store()->updateDriver(L"Bea", 0));
    EXPECT_EQ(cur->driver, L"Bea");
    EXPECT_EQ(row(id).driver, L"Ann");
}
} // namespace
