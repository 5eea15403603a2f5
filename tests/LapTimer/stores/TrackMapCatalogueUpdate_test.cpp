/*
 * Runs partial updates of the track catalogue against a real database and folder tree, with a fake
 * fetcher in place of the network. Each test writes a starting catalogue, roots the shared
 * instance at it, hands over reported rows and then looks at three places: the stored rows, the
 * files on disk and the addresses the fetcher was asked for. Together they pin down the order of
 * importance: rows and gate files change as one unit, while pictures may be absent. Recorded
 * updates that are finished later and rows with unusable names or addresses are covered too.
 */
#include "TrackMapDb.h"

#include "CatalogueFixture.h"

#include "Platform/Utf.h"
#include "support/DebugLogCapture.h"
#include "support/LeBytes.h"
#include "support/RecordingProgress.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Serves a one-gate file for every gate address and a few bytes for every picture, and keeps
// the addresses asked for.
class FakeFetcher : public trackFileFetcher_V
{
public:
    // The address is noted before the decision to refuse it, so m_asked lists failed requests as
    // well as served ones.
    bool fetchToFile(const CString& address, const CString& path) override
    {
        m_asked.push_back(plat::wideToUtf8(address.str()));
        // An address is refused only if it contains both texts. With "_pc.png" and "Charlie",
        // Charlie's picture fails while Charlie's gate file and Alpha's picture are served.
        // Leaving m_missing unset turns refusal off, and leaving m_missingOnly unset does not
        // narrow it. Nothing is written to the path on refusal.
        if (!m_missing.empty() && m_asked.back().find(m_missing) != std::string::npos &&
            m_asked.back().find(m_missingOnly) != std::string::npos)
            return false;
        const std::string target = plat::wideToUtf8(path.str());
        if (m_asked.back().ends_with(".bcnx"))
        {
            // The doubles 25.0 and 121.0 repeat the position that reported() puts in its rows. The
            // last field starts at 236 and ends at 240, inside the 244 bytes.
            testenv::LeBytes b(244);
            b.put<int32_t>(0, 7)
                .put<int32_t>(176, 1)
                .put<double>(216, 25.0)
                .put<double>(224, 121.0)
                .put<int32_t>(236, 12);
            b.writeTo(target);
        }
        else
        {
            testenv::LeBytes(4).putText(0, "PNG!").writeTo(target);
        }
        return true;
    }
    std::vector<std::string> m_asked;
    // Addresses holding this (and m_missingOnly) are not served.
    std::string m_missing;
    std::string m_missingOnly;
};

// Builds a row as the service would report it. Without an address of its own the row gets one made
// from its name, which is what the fetch checks rely on: Alpha asks for Alpha.bcnx. The name is
// pasted into the JSON text unescaped, so it must not contain quotes or backslashes.
TrackMap_S reported(int mapId, const wchar_t* sName, int updateDate, const wchar_t* url = nullptr)
{
    TrackMap_S r;
    r.mapId = mapId;
    r.trackType = 1;
    r.status = 1;
    r.sName = sName;
    r.fName = CString(L"{\"EN\":\"") + sName + L"\"}";
    r.lat = 25.0;
    r.lon = 121.0;
    r.boundary = L"{\"LBLat\":24.9,\"LBLon\":120.9,\"RTLat\":25.1,\"RTLon\":121.1}";
    r.bcnxUrl = url ? CString(url) : CString(L"https://storage.test/maps/") + sName + L".bcnx";
    r.updateDate = updateDate;
    return r;
}

// Gives each test its own data folder, fetcher and progress recorder; only the catalogue instance
// is shared between tests.
class CatalogueUpdateTest : public testing::Test
{
protected:
    void SetUp() override { m_data = testenv::makeTempDir("catupd"); }
    void TearDown() override { db().rootAt(CString(plat::utf8ToWide(m_data))); }

    void useCatalogue(const std::vector<testcat::Row>& rows)
    {
        // The database is written before the instance is rooted at the folder, so that the rows
        // are in place when the catalogue first looks there.
        testcat::writeCatalogue(m_data, rows);
        db().rootAt(CString(plat::utf8ToWide(m_data)));
    }
    static CTrackMapDb& db() { return CTrackMapDb::getInstance(); }
    bool exists(const std::string& rel) const { return fs::exists(m_data + "/" + rel); }
    int storedDate(int mapId)
    {
        TrackMap_S row;
        // A date of -1 stands for a row that could not be read, which keeps an absent row apart
        // from one that kept its old date.
        return db().queryTrackMapById(mapId, &row, false) ? row.updateDate : -1;
    }

    std::string m_data;
    FakeFetcher m_fetcher;
    testenv::RecordingProgress m_progress;
};

TEST_F(CatalogueUpdateTest, OnlyNewerRowsAreWrittenFetchedAndCounted)
{
    // The first value of a row is its map id and the last its update date. The stored addresses
    // differ from the ones reported below, so an overwritten row can be told from an untouched
    // one.
    useCatalogue({{2, 0, 1, 1, "Bravo", "{}", 30, 130, {0, 0, 1, 1}, "https://old/Bravo.bcnx", 500},
                  {3, 0, 1, 1, "Charlie", "{}", 30, 130, {0, 0, 1, 1}, "https://old/Charlie.bcnx", 100}});
    // New, not newer than the stored row, newer.
    const TrackMap_S rows[] = {reported(1, L"Alpha", 10), reported(2, L"Bravo", 500),
                               reported(3, L"Charlie", 200)};

    db().applyPartialUpdate(rows, 3, m_fetcher, &m_progress);

    // The position shown counts through the reported list, not through the rows written: Bravo is
    // skipped, so the text goes from 1 / 3 straight to 3 / 3.
    EXPECT_EQ(m_progress.m_events, (std::vector<std::string>{"show", "0 ", "0 Update Tracks (1 / 3)",
                                                             "100 Update Tracks (3 / 3)", "hide"}));
    EXPECT_EQ(storedDate(1), 10);
    EXPECT_EQ(storedDate(3), 200);
    // Bravo is reported with the date it already has, 500. Equal is not newer, so the stored
    // address has to survive.
    TrackMap_S bravo;
    ASSERT_TRUE(db().queryTrackMapById(2, &bravo, false));
    EXPECT_EQ(bravo.bcnxUrl, CString(L"https://old/Bravo.bcnx"));
    // Each written row asks for its gate file first and then for its picture, whose address is the
    // gate address with "_pc.png" in place of ".bcnx". Bravo causes no request at all.
    EXPECT_EQ(m_fetcher.m_asked, (std::vector<std::string>{"https://storage.test/maps/Alpha.bcnx",
                                                           "https://storage.test/maps/Alpha_pc.png",
                                                           "https://storage.test/maps/Charlie.bcnx",
                                                           "https://storage.test/maps/Charlie_pc.png"}));
    // Files under maps carry the map id after the name, as in Alpha_1, while the TrackMap folders
    // go by name alone.
    for (const char* rel :
         {"maps/bcnx/Alpha_1.bcnx", "maps/png/Alpha_1.png", "TrackMap/Alpha/Alpha.txt",
          "TrackMap/Alpha/Alpha.bcn", "TrackMap/Alpha/Alpha.bak", "TrackMap/Charlie/Charlie.bcn"})
        EXPECT_TRUE(exists(rel)) << rel;
    EXPECT_FALSE(exists("TrackMap/Bravo"));
}

TEST_F(CatalogueUpdateTest, EmptyCatalogueTakesEveryRowWithoutProgress)
{
    useCatalogue({});
    // The fetcher would serve pictures, so the absent maps/png folder at the end comes from this
    // switch.
    db().disablePictureDownload();
    const TrackMap_S rows[] = {reported(1, L"Alpha", 10), reported(2, L"Bravo", 20)};

    db().applyPartialUpdate(rows, 2, m_fetcher, &m_progress);

    // A progress object was passed in, yet filling an empty catalogue must not even show it.
    EXPECT_TRUE(m_progress.m_events.empty());
    EXPECT_EQ(storedDate(1), 10);
    EXPECT_EQ(storedDate(2), 20);
    EXPECT_TRUE(exists("maps/bcnx/Alpha_1.bcnx"));
    EXPECT_TRUE(exists("maps/bcnx/Bravo_2.bcnx"));
    EXPECT_TRUE(exists("TrackMap/Bravo/Bravo.bcn"));
    EXPECT_FALSE(exists("maps/png"));
}

// The catalogue is the old one or the new one: a row whose write fails, or a file that does not
// arrive, leaves every row and every file as it was, and says which.
TEST_F(CatalogueUpdateTest, AFailedWriteOrAMissingFileLeavesTheWholeCatalogueAsItWas)
{
    useCatalogue({{3, 0, 1, 1, "Charlie", "{}", 30, 130, {0, 0, 1, 1}, "https://old/Charlie.bcnx", 100}});
    fs::create_directories(m_data + "/maps/bcnx");
    testenv::writeFile(m_data + "/maps/bcnx/Charlie_3.bcnx", "the old gates");
    // The third row's write fails as a full disk would make it.
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open((m_data + "/maps/maps.db").c_str(), &raw), SQLITE_OK);
        // Only map id 9 trips the trigger, and it comes last, after Alpha and Charlie. ABORT
        // cancels just that one insert and leaves the transaction open, so the earlier rows
        // disappear only if the update rolls back itself.
        EXPECT_EQ(sqlite3_exec(raw,
                               "CREATE TRIGGER refuse BEFORE INSERT ON TrackMap WHEN NEW.mapId = 9 "
                               "BEGIN SELECT RAISE(ABORT, 'disk full'); END;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    // Both cases fail on their last row. Id 9 is refused by the trigger; id 8 passes it but has an
    // address the fetcher will not serve. They run on the same catalogue, so the second also
    // depends on the first having left nothing behind.
    const struct
    {
        const char* what;
        TrackMap_S last;
        CTrackMapDb::UpdateResult_S::Outcome_E outcome;
    } cases[] = {
        {"refused row", reported(9, L"India", 10), CTrackMapDb::UpdateResult_S::notWritten},
        {"missing file", reported(8, L"Hotel", 10, L"https://storage.test/missing.bcnx"),
         CTrackMapDb::UpdateResult_S::notFetched},
    };
    for (const auto& c : cases)
    {
        // This has no effect on the refused row case, where no address contains the text.
        m_fetcher.m_missing = "missing";
        const TrackMap_S rows[] = {reported(1, L"Alpha", 10), reported(3, L"Charlie", 200), c.last};

        const CTrackMapDb::UpdateResult_S result = db().applyPartialUpdate(rows, 3, m_fetcher, &m_progress);

        EXPECT_EQ(result.outcome, c.outcome) << c.what;
        // The result names a track only when its file did not arrive; after a failed write the
        // name stays empty.
        EXPECT_EQ(result.track,
                  c.outcome == CTrackMapDb::UpdateResult_S::notFetched ? CString(L"Hotel") : CString())
            << c.what;
        // Alpha was never stored, hence -1, and Charlie keeps its old date of 100 instead of 200.
        EXPECT_EQ(storedDate(1), -1) << c.what;
        EXPECT_EQ(storedDate(3), 100) << c.what;
        EXPECT_EQ(testenv::readAll(m_data + "/maps/bcnx/Charlie_3.bcnx"), "the old gates") << c.what;
        // Even the files of rows that had nothing wrong with them must not appear, since they
        // belong to the same update.
        EXPECT_FALSE(exists("TrackMap")) << c.what;
        EXPECT_FALSE(exists("maps/png")) << c.what;
        EXPECT_FALSE(exists("maps/bcnx/Alpha_1.bcnx")) << c.what;
    }
}

// A picture the service does not have holds nothing back: the rows and gate files are written,
// that one picture stays missing (or as it was), the others arrive.
TEST_F(CatalogueUpdateTest, AMissingPictureLeavesOnlyThatPictureOut)
{
    useCatalogue({{3, 0, 1, 1, "Charlie", "{}", 30, 130, {0, 0, 1, 1}, "https://old/Charlie.bcnx", 100}});
    fs::create_directories(m_data + "/maps/png");
    testenv::writeFile(m_data + "/maps/png/Charlie_3.png", "the old picture");
    // Charlie's gate file is still served, because its address lacks the picture ending.
    m_fetcher.m_missing = "_pc.png";
    m_fetcher.m_missingOnly = "Charlie";
    const TrackMap_S rows[] = {reported(1, L"Alpha", 10), reported(3, L"Charlie", 200)};

    const CTrackMapDb::UpdateResult_S result = db().applyPartialUpdate(rows, 2, m_fetcher, &m_progress);

    // A picture that could not be fetched does not change the outcome, unlike a gate file.
    EXPECT_EQ(result.outcome, CTrackMapDb::UpdateResult_S::applied);
    EXPECT_EQ(storedDate(1), 10);
    EXPECT_EQ(storedDate(3), 200);
    EXPECT_TRUE(exists("maps/bcnx/Alpha_1.bcnx"));
    EXPECT_TRUE(exists("maps/bcnx/Charlie_3.bcnx"));
    EXPECT_TRUE(exists("TrackMap/Charlie/Charlie.bcn"));
    EXPECT_EQ(testenv::readAll(m_data + "/maps/png/Alpha_1.png"), "PNG!");
    // The old picture must not be emptied or removed when its replacement fails to arrive.
    EXPECT_EQ(testenv::readAll(m_data + "/maps/png/Charlie_3.png"), "the old picture");
}

// The record of an update lies in a file that comes from outside: a path it names that is not
// one of the catalogue's files is never written.
TEST_F(CatalogueUpdateTest, ARecordedUpdateIsFinishedAtStartWithinTheCataloguesFoldersOnly)
{
    useCatalogue({});
    {
        // The record is planted through a separate connection, as if an earlier run had stopped
        // before writing its files. The first and last paths lie in the catalogue's folders. The
        // others leave by a leading "..", by ".." behind a permitted folder name, by an absolute
        // path, or by naming a folder under maps that the catalogue does not use.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open((m_data + "/maps/maps.db").c_str(), &raw), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(
                      raw,
                      "CREATE TABLE CatalogueChanges(id INTEGER PRIMARY KEY, mapId INTEGER, path TEXT, "
                      "bytes BLOB);"
                      "INSERT INTO CatalogueChanges(mapId,path,bytes) VALUES(0,'maps/bcnx/A_1.bcnx','new'),"
                      "(0,'../escaped','x'),(0,'TrackMap/../../escaped','x'),(0,'/tmp/escaped','x'),"
                      "(0,'maps/other/x','x'),(0,'TrackMap/A/A.txt','text');",
                      nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    // Refused paths do not make the call fail: it reports success and the two permitted files are
    // written.
    EXPECT_TRUE(db().finishPendingUpdate(nullptr));
    EXPECT_EQ(testenv::readAll(m_data + "/maps/bcnx/A_1.bcnx"), "new");
    EXPECT_EQ(testenv::readAll(m_data + "/TrackMap/A/A.txt"), "text");
    // Seen from the data folder, "../escaped" and "TrackMap/../../escaped" both lead to this one
    // place beside it. The next check covers a path that was shortened to its last part instead of
    // being refused.
    EXPECT_FALSE(fs::exists(m_data + "/../escaped"));
    EXPECT_FALSE(fs::exists(m_data + "/escaped"));
    EXPECT_FALSE(exists("maps/other"));
    // Finished: the next start has nothing left to do.
    fs::remove(m_data + "/maps/bcnx/A_1.bcnx");
    // If the record were still there, this call would write the deleted gate file again.
    EXPECT_TRUE(db().finishPendingUpdate(nullptr));
    EXPECT_FALSE(exists("maps/bcnx/A_1.bcnx"));
}

TEST_F(CatalogueUpdateTest, NoRowsMeansNoWork)
{
    useCatalogue({});
    // With the database file gone, its return would show that an update without rows had still
    // opened the store.
    fs::remove(m_data + "/maps/maps.db");
    db().applyPartialUpdate(nullptr, 0, m_fetcher, &m_progress);
    const TrackMap_S one = reported(1, L"Alpha", 10);
    // The count decides, not the pointer: a valid row with a count of 0 is ignored just like the
    // null list above.
    db().applyPartialUpdate(&one, 0, m_fetcher, &m_progress);
    EXPECT_FALSE(exists("maps/maps.db"));
    EXPECT_TRUE(m_fetcher.m_asked.empty());
}

TEST_F(CatalogueUpdateTest, UnsafeNamesAndAddressesKeepTheRowButGetNoFiles)
{
    useCatalogue({});
    testenv::DebugLogCapture log;
    // Three names cannot serve as file names: one climbs out of the folder, one is empty and one
    // contains a separator. The fourth row has a usable name but an address that is not a web
    // address.
    const TrackMap_S rows[] = {reported(1, L"../x", 10), reported(2, L"", 10), reported(3, L"a/b", 10),
                               reported(4, L"Local", 10, L"file:///etc/passwd")};

    // No progress object is given here, so the update has to run without one.
    db().applyPartialUpdate(rows, 4, m_fetcher, nullptr);

    for (int id = 1; id <= 4; ++id)
        EXPECT_EQ(storedDate(id), 10) << id;
    // Such rows are sorted out before anything is fetched, so the fetcher never sees their
    // addresses.
    EXPECT_TRUE(m_fetcher.m_asked.empty());
    EXPECT_FALSE(exists("x"));
    EXPECT_FALSE(exists("TrackMap/x"));
    EXPECT_FALSE(exists("maps/bcnx/Local_4.bcnx"));
    // The rows themselves are stored as usual, so the log is where the reason for the absent files
    // can be found: one text for the names, another for the address.
    EXPECT_NE(log.text().find(L"not a file name"), std::wstring::npos);
    EXPECT_NE(log.text().find(L"not http(s)"), std::wstring::npos);
}

} // namespace
