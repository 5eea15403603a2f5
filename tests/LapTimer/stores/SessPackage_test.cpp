#include "SessPackageExport.h"
#include "SessPackageFormat.h"
#include "SessPackageImport.h"
#include "ShellHelpers.h"

#include "LocalTrackDb.h"
#include "RegistrySetting.h"
#include "RoadbookDb.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "TrackMapDb.h"
#include "hxlLib.h"

#include "CatalogueFixture.h"
#include "support/CircuitSessionRow.h"
#include "support/CommaDecimalLocale.h"
#include "support/DebugLogCapture.h"
#include "support/FileSizeLimit.h"
#include "support/Files.h"
#include "support/LeBytes.h"
#include "support/LockWaitProbe.h"
#include "support/Process.h"
#include "support/RawZip.h"
#include "support/ScopedEnv.h"
#include "support/ScopedMount.h"
#include "support/StoreLock.h"
#include "support/TestEnv.h"

#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace
{
std::string u8(const CString& text)
{
    return plat::wideToUtf8(text.str());
}

CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}

std::string utf16(const std::wstring& text)
{
    return plat::wideToUtf16le(text);
}

std::string withBom(const std::wstring& text)
{
    return "\xFF\xFE" + utf16(text);
}

// Every entry of an archive, in archive order, read back with minizip.
std::vector<std::pair<std::string, std::string>> readZip(const std::string& path)
{
    std::vector<std::pair<std::string, std::string>> entries;
    unzFile zf = unzOpen64(path.c_str());
    if (!zf)
        return entries;
    for (int rc = unzGoToFirstFile(zf); rc == UNZ_OK; rc = unzGoToNextFile(zf))
    {
        char name[512];
        unz_file_info64 info;
        unzGetCurrentFileInfo64(zf, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        std::string data(info.uncompressed_size, '\0');
        unzOpenCurrentFile(zf);
        const int got =
            data.empty() ? 0 : unzReadCurrentFile(zf, data.data(), static_cast<unsigned>(data.size()));
        EXPECT_EQ(got, static_cast<int>(data.size())) << name;
        EXPECT_EQ(UNZ_OK, unzCloseCurrentFile(zf)) << name << ": CRC";
        entries.emplace_back(name, data);
    }
    unzClose(zf);
    return entries;
}

std::vector<std::string> namesOf(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.first);
    return names;
}

// An archive with any names at all, as a hostile sender would make it.
void writeRawZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    zipFile zf = zipOpen64(path.c_str(), 0);
    ASSERT_TRUE(zf);
    for (const auto& [name, data] : entries)
    {
        zip_fileinfo fi{};
        ASSERT_EQ(ZIP_OK, zipOpenNewFileInZip(zf, name.c_str(), &fi, nullptr, 0, nullptr, 0, nullptr, 0, 0));
        zipWriteInFileInZip(zf, data.data(), static_cast<unsigned>(data.size()));
        zipCloseFileInZip(zf);
    }
    zipClose(zf, nullptr);
}

// The archive with its end record replaced by ZIP64 end records that claim `claimed` entries,
// as a hostile sender would write it; minizip takes the claim.
std::string withClaimedCount(const std::string& zip, uint64_t claimed)
{
    const size_t end = zip.size() - 22; // an end record without comment
    auto le32 = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(static_cast<uint8_t>(zip[at + i])) << (8 * i);
        return v;
    };
    testenv::LeBytes tail;
    tail.put<uint32_t>(0, 0x06064b50).put<uint64_t>(4, 44).put<uint16_t>(12, 45).put<uint16_t>(14, 45);
    tail.put<uint64_t>(24, claimed).put<uint64_t>(32, claimed);
    tail.put<uint64_t>(40, le32(end + 12)).put<uint64_t>(48, le32(end + 16));
    tail.put<uint32_t>(56, 0x07064b50).put<uint64_t>(64, end).put<uint32_t>(72, 1);
    tail.put<uint32_t>(76, 0x06054b50).put<uint16_t>(84, 0xFFFF).put<uint16_t>(86, 0xFFFF);
    tail.put<uint32_t>(88, 0xFFFFFFFF).put<uint32_t>(92, 0xFFFFFFFF);
    return zip.substr(0, end) + std::string(tail.bytes().begin(), tail.bytes().end());
}

// What makeTempWorkFolder leaves in the folder it makes its folders in.
std::set<std::string> listWorkFolders()
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(plat::wideToUtf8(tempWorkBaseFolder().str()), ec))
    {
        const std::string name = e.path().filename().string();
        if (name.starts_with("lapmira-work-"))
            names.insert(name);
    }
    return names;
}

std::set<std::string> listFolder(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        names.insert(e.path().filename().string());
    return names;
}

// The chooser dialog as a script: the answer it gives and what it was asked.
// The program's own stores, as the tests root them.
PackageStores_S programStores()
{
    return {*CSessListDb::getInstance(), CLocalTrackDb::getInstance(), CTrackMapDb::getInstance()};
}

class FakeChooser : public sessionChooser_V
{
public:
    bool choosePackageSessions(const CString& folder, const CString& packagePath,
                               std::vector<CString>& indexes, std::vector<CString>& racers,
                               std::vector<CString>& notes) override
    {
        askedFolder = folder;
        askedPackage = packagePath;
        // Every summary of the folder, as the dialog lists them, unless told which to tick.
        std::vector<int> picks = ticked;
        if (tickAll)
            for (int n = 0; fs::exists(u8(folder) + "summary_" + std::to_string(n) + ".txt"); ++n)
                picks.push_back(n);
        for (int n : picks)
        {
            indexes.push_back(wide(std::to_string(n)));
            racers.push_back(L"Racer " + wide(std::to_string(n)));
            notes.push_back(L"Note\r\nline two");
        }
        return ok;
    }
    int getRaceType() override { return raceType; }

    bool ok = true;
    bool tickAll = true;
    std::vector<int> ticked;
    int raceType = 0;
    CString askedFolder;
    CString askedPackage;
};

WayPoint_S point(int id, int time, int ms, double lat, double lon)
{
    WayPoint_S p{};
    p.id = id;
    p.rcr[0] = 'T';
    p.time = time;
    p.ms = ms;
    p.lat = lat;
    p.lon = lon;
    p.distance = id * 0.01;
    return p;
}

const char* const kGates = "0, 24.100000, 121.100000, 24.100100, 121.100100, 90.000000\r\n"
                           "2, 24.200000, 121.200000, 24.200100, 121.200200, 180.000000\r\n";
} // namespace

class SessPackageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_data = u8(getHxlLib().getDataFolder());
        // The data folder is shared by the program's tests: start it over for each case.
        for (const char* sub : {"/maps", "/RallyBeacon"})
            fs::remove_all(m_data + sub);
        fs::create_directories(m_data + "/maps/bcns");
        fs::create_directories(m_data + "/RallyBeacon");
        CLocalTrackDb::getInstance().rootAt(wide(m_data));
        CTrackMapDb::getInstance().rootAt(wide(m_data));
        useWorkspace(testenv::makeTempDir("wsA"));
        m_out = testenv::makeTempDir("out");
        m_tempBefore = listWorkFolders();
    }

    void TearDown() override
    {
        // Every work folder of export and import is gone again.
        EXPECT_EQ(listWorkFolders(), m_tempBefore);
    }

    void useWorkspace(const std::string& workspace)
    {
        m_workspace = workspace;
        CRegistrySetting::g_SetWorkspaceLocation(wide(workspace));
        store()->initPath();
        CRoadbookDb::getInstance()->reRoot(wide(workspace));
    }

    // A second installation: its own workspace, local tracks and rally folder.
    void useFreshInstallation()
    {
        for (const char* sub : {"/maps", "/RallyBeacon"})
            fs::remove_all(m_data + sub);
        fs::create_directories(m_data + "/RallyBeacon");
        CLocalTrackDb::getInstance().rootAt(wide(m_data));
        useWorkspace(testenv::makeTempDir("wsB"));
    }

    static CSessListDb* store() { return CSessListDb::getInstance(); }
    std::string sessions() const { return m_workspace + "/sessions/"; }

    SessList_S row(int id)
    {
        SessList_S s;
        store()->querySessionById(id, &s);
        return s;
    }

    // `count` circuit runs an hour apart, each a session as addSession makes it.
    std::vector<int> addHourlyRuns(int count)
    {
        std::vector<int> runs;
        for (int k = 0; k < count; ++k)
        {
            SessList_S s = circuit(L"");
            s.startTime += k * 3600;
            runs.push_back(addSession(s));
        }
        return runs;
    }

    // A session with rows, 25 Hz points, a box and an analysis file.
    int addSession(SessList_S s, int points = 50)
    {
        const int id = store()->insertSession(s);
        EXPECT_GT(id, 0);
        std::vector<WayPoint_S> pts;
        for (int i = 0; i < points; ++i)
            pts.push_back(
                point(i + 1, 1700000000 + i / 25, (i % 25) * 40, 24.1 + i * 1e-5, 121.1 + i * 1e-5));
        CSessDb db(id, L"model");
        EXPECT_TRUE(db.insertWayPoints(pts.data(), static_cast<int>(pts.size())));
        db.setBoundary(24.2, 24.0, 121.2, 121.0);
        sqlite3* ana = nullptr;
        sqlite3_open((sessions() + "sana_" + std::to_string(id) + ".db").c_str(), &ana);
        sqlite3_exec(
            ana,
            "CREATE TABLE lap(id INTEGER PRIMARY KEY, duration DOUBLE); INSERT INTO lap VALUES(1, 61.5);",
            nullptr, nullptr, nullptr);
        sqlite3_close(ana);
        return id;
    }

    static SessList_S circuit(const wchar_t* track) { return testenv::circuitSessionRow(track); }

    // A local track of this installation with its gate file.
    int addTrack(const wchar_t* name, const std::string& gates)
    {
        LocalTrack_S t;
        t.trackType = TRACK_USER;
        t.status = 1;
        t.fName = name;
        const int id = CLocalTrackDb::getInstance().addTrack(&t);
        EXPECT_GT(id, 0);
        testenv::writeFile(m_data + "/maps/bcns/" + std::to_string(id) + ".bcns", gates);
        return id;
    }

    std::string exportIds(const std::vector<int>& ids, const std::string& name = "pkg.lqzx")
    {
        std::vector<CString> texts;
        for (int id : ids)
            texts.push_back(wide(std::to_string(id)));
        const std::string path = m_out + "/" + name;
        EXPECT_TRUE(exportSessionPackage(&texts, wide(path), true, true));
        return path;
    }

    std::vector<int> importFile(const std::string& path, FakeChooser& chooser)
    {
        std::vector<CString> ids;
        EXPECT_TRUE(importSessionPackageFile(programStores(), wide(path), &ids, &chooser));
        std::vector<int> out;
        for (const CString& id : ids)
            out.push_back(parsePackageInt(id));
        return out;
    }

    std::string m_data;
    std::string m_workspace;
    std::string m_out;
    std::set<std::string> m_tempBefore;
};

TEST_F(SessPackageTest, ExportNamesEntriesByPositionInListOrderAndPassesUnzipTest)
{
    addTrack(L"Home Ring", kGates);
    const int rally = [&] {
        SessList_S s = circuit(L"Stage 1");
        s.raceType = RACE_RALLY;
        return addSession(s);
    }();
    testenv::writeFile(m_data + "/RallyBeacon/Stage 1.bcn", "rally gates");
    SessList_S drag = circuit(L"Home Ring");
    drag.raceType = RACE_DRAG;
    const int dragId = addSession(drag);
    const int onTrack = addSession(circuit(L"Home Ring"));
    SessList_S official = circuit(L"Home Ring");
    official.mapId = 12;
    const int officialId = addSession(official);
    const int lost = addSession(circuit(L"No Such Track"));

    // Ids in a different order than the package's numbers; 999 has no row and is left out.
    const std::string path = exportIds({lost, onTrack, 999, rally, dragId, officialId});
    const auto entries = readZip(path);
    const std::vector<std::string> expected = {
        "sess_0.db",  "sana_0.db", "summary_0.txt",                                    // no track found
        "bcn_1.bcns", "sess_1.db", "sana_1.db",     "summary_1.txt",                   // local track
        "bcn_2.bcn",  "sess_2.db", "sana_2.db",     "summary_2.txt", "roadbook_2.txt", // rally
        "sess_3.db",  "sana_3.db", "summary_3.txt",                                    // drag
        "sess_4.db",  "sana_4.db", "summary_4.txt"};                                   // official
    EXPECT_EQ(namesOf(entries), expected);
    EXPECT_EQ(entries[3].second, kGates);
    EXPECT_EQ(entries[7].second, "rally gates");
    EXPECT_EQ(entries[11].second, ""); // a rally without roadbook rows: an empty entry
    // The database copies are whole SQLite files of the session.
    EXPECT_EQ(entries[4].second.substr(0, 16), std::string("SQLite format 3\0", 16));

    const auto result = testenv::runProcess({"unzip", "-t", path});
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST_F(SessPackageTest, ExportOfNothingOrToAMissingFolderLeavesNoArchive)
{
    const int id = addSession(circuit(L"X"));
    std::vector<CString> none;
    EXPECT_FALSE(exportSessionPackage(&none, wide(m_out + "/a.lqzx"), true, true));
    EXPECT_FALSE(exportSessionPackage(nullptr, wide(m_out + "/a.lqzx"), true, true));
    std::vector<CString> one = {wide(std::to_string(id))};
    EXPECT_FALSE(exportSessionPackage(&one, wide(m_out + "/missing/a.lqzx"), true, true));
    EXPECT_TRUE(listFolder(m_out).empty());
}

// The summary's bytes do not depend on the user's decimal point.
class SessPackageSummaryTest : public testenv::LocaleParamTest
{
};

TEST_P(SessPackageSummaryTest, SummaryAndRoadbookTextsAreExact)
{
    SessList_S s;
    s.driver = L"Ann";
    s.devModel = 2;
    s.raceType = RACE_RALLY;
    s.dragType = -1;
    s.mapId = -4;
    s.sName = L"Stage";
    s.unit = 1;
    s.timezone = -300;
    s.centerLat = 24.5;
    s.centerLon = -121.25;
    s.startTime = 1700000000;
    s.carWeight = 22.5;
    s.minValidLapTime = 30;
    s.nHz = 25;
    s.desc = L"one\r\ntwo\r\nthree";
    const std::wstring fixed =
        L"devModel\r\n2\r\nraceType\r\n6\r\ndragType\r\n-1\r\nmapId\r\n0\r\nsName\r\nStage\r\n"
        L"unit\r\n1\r\ntimezone\r\n-300\r\ncenterLat\r\n24.500000\r\ncenterLon\r\n-121.250000\r\n"
        L"startTime\r\n1700000000\r\ncarWeight\r\n22.500000\r\nracerWeight\r\n0.000000\r\n"
        L"minValidLapTime\r\n30\r\nnHz\r\n25\r\n";
    EXPECT_EQ(makeSessionSummaryText(s, true, true, L"Book A").str(),
              L"driver\r\nAnn\r\n" + fixed + L"roadbook_name\r\nBook A\r\ndesc\r\none\r\ntwo\r\nthree");
    // Options off: "--" and a file that ends right after "desc".
    EXPECT_EQ(makeSessionSummaryText(s, false, false, L"").str(), L"driver\r\n--\r\n" + fixed + L"desc\r\n");

    const std::string dir = testenv::makeTempDir("txt");
    ASSERT_TRUE(writeUnicodeTextFile(wide(dir + "/s.txt"), makeSessionSummaryText(s, false, false, L"")));
    EXPECT_EQ(testenv::readAll(dir + "/s.txt"), withBom(L"driver\r\n--\r\n" + fixed + L"desc\r\n"));

    Roadbook_S rows[2];
    rows[0].name = L"CP1";
    rows[0].note = L"left 3";
    rows[1].name = L"CP2";
    ASSERT_TRUE(writeUnicodeTextFile(wide(dir + "/r.txt"), makeRoadbookText(rows, 2)));
    EXPECT_EQ(testenv::readAll(dir + "/r.txt"), withBom(L"CP1]},{[left 3\r\nCP2]},{[\r\n"));
    ASSERT_TRUE(writeUnicodeTextFile(wide(dir + "/e.txt"), makeRoadbookText(rows, 0)));
    EXPECT_EQ(fs::file_size(dir + "/e.txt"), 0u);

    // And the reader takes the '.' back whatever the locale.
    EXPECT_DOUBLE_EQ(parsePackageDouble(L" 22.500000"), 22.5);
    EXPECT_DOUBLE_EQ(parsePackageDouble(L"-121.25xyz"), -121.25);
    EXPECT_EQ(parsePackageDouble(L"abc"), 0);
}
LAPMIRA_INSTANTIATE_LOCALES(SessPackageSummaryTest);

TEST_F(SessPackageTest, CircuitRoundTripCreatesTheTrackThenMatchesItAndRenamesOnAClash)
{
    addTrack(L"Home Ring", kGates);
    const int id = addSession(circuit(L"Home Ring"));
    const SessList_S original = row(id);
    const std::string path = exportIds({id});
    const auto summary = readZip(path)[3];
    ASSERT_EQ(summary.first, "summary_0.txt");
    EXPECT_EQ(summary.second.substr(0, 2), "\xFF\xFE");

    useFreshInstallation();
    // A row already in B shows the new session gets a new id.
    SessList_S old = circuit(L"Old");
    old.startTime -= 3600;
    store()->insertSession(old);
    FakeChooser chooser;
    chooser.raceType = RACE_QUALIFY;
    const std::vector<int> first = importFile(path, chooser);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], 2);
    EXPECT_TRUE(chooser.askedFolder.str().ends_with(L"/"));

    const SessList_S got = row(first[0]);
    EXPECT_EQ(got.raceType, RACE_QUALIFY);
    EXPECT_EQ(got.sName, L"Home Ring");
    EXPECT_EQ(got.driver, L"Racer 0");
    EXPECT_EQ(got.desc, L"Note\r\nline two");
    EXPECT_EQ(got.userName, L"--");
    EXPECT_EQ(got.devModel, original.devModel);
    EXPECT_EQ(got.startTime, original.startTime);
    EXPECT_EQ(got.startDateTime, original.startDateTime);
    EXPECT_DOUBLE_EQ(got.centerLat, original.centerLat);
    EXPECT_DOUBLE_EQ(got.carWeight, original.carWeight);
    EXPECT_EQ(got.nHz, 25);
    // The points arrived under the new id; a circuit's analysis is made again, not carried.
    EXPECT_EQ(CSessDb(first[0], L"").countWayPoints(), 50);
    EXPECT_FALSE(fs::exists(sessions() + "sana_2.db"));
    // A new user track of that name with the package's gates.
    LocalTrack_S track;
    ASSERT_TRUE(CLocalTrackDb::getInstance().queryTrackByName(L"Home Ring", &track));
    EXPECT_EQ(track.trackType, TRACK_USER);
    EXPECT_EQ(track.status, 1);
    EXPECT_EQ(track.type, L"CT");
    EXPECT_DOUBLE_EQ(track.maxBoundaryLat, 24.2001);
    EXPECT_DOUBLE_EQ(track.minBoundaryLon, 121.1);
    EXPECT_EQ(testenv::readAll(m_data + "/maps/bcns/" + std::to_string(track.id) + ".bcns"), kGates);

    // Again, the session removed first so that only the track is looked at: the gates now match
    // that track, so no second track is made.
    ASSERT_TRUE(store()->deleteSession(first[0]));
    const std::vector<int> second = importFile(path, chooser);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(row(second[0]).sName, L"Home Ring");
    EXPECT_EQ(CLocalTrackDb::getInstance().countUserTracks(), 1);

    // A track of the same name with other gates: the session and its new track take the next name.
    fs::remove(m_data + "/maps/bcns/" + std::to_string(track.id) + ".bcns");
    testenv::writeFile(m_data + "/maps/bcns/" + std::to_string(track.id) + ".bcns", "1, 1, 1, 1, 1, 1\r\n");
    ASSERT_TRUE(store()->deleteSession(second[0]));
    const std::vector<int> third = importFile(path, chooser);
    ASSERT_EQ(third.size(), 1u);
    EXPECT_EQ(row(third[0]).sName, L"*User Track [1]");
    LocalTrack_S renamed;
    ASSERT_TRUE(CLocalTrackDb::getInstance().queryTrackByName(L"*User Track [1]", &renamed));
    EXPECT_EQ(testenv::readAll(m_data + "/maps/bcns/" + std::to_string(renamed.id) + ".bcns"), kGates);
}

// The import uses the stores it is handed: with the track store in a folder of its own, the new
// track and its gate file are made there, a second import finds that track there, and nothing
// goes into the program's own data folder.
TEST_F(SessPackageTest, AnImportIntoATrackStoreOfItsOwnMakesAndFindsItsTrackThere)
{
    addTrack(L"Home Ring", kGates);
    const std::string path = exportIds({addSession(circuit(L"Home Ring"))});
    useFreshInstallation();
    const std::string own = testenv::makeTempDir("ownData");
    CLocalTrackDb::getInstance().rootAt(wide(own));
    FakeChooser chooser;
    chooser.raceType = RACE_QUALIFY;

    const std::vector<int> first = importFile(path, chooser);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_TRUE(store()->deleteSession(first[0]));
    const std::vector<int> second = importFile(path, chooser);
    ASSERT_EQ(second.size(), 1u);

    EXPECT_EQ(row(second[0]).sName, L"Home Ring");
    LocalTrack_S track;
    ASSERT_TRUE(CLocalTrackDb::getInstance().queryTrackByName(L"Home Ring", &track));
    EXPECT_EQ(CLocalTrackDb::getInstance().countUserTracks(), 1);
    EXPECT_EQ(testenv::readAll(own + "/maps/bcns/" + std::to_string(track.id) + ".bcns"), kGates);
    EXPECT_TRUE(!fs::exists(m_data + "/maps/bcns") || fs::is_empty(m_data + "/maps/bcns"));
}

TEST_F(SessPackageTest, APackagesGateLinesOffTheGlobeNeverReachTheTrackFiles)
{
    // Written by hand (or by another program): two lines no gate could have.
    addTrack(L"Odd Ring", std::string(kGates) + "3, nan, 121.15, 24.15, 121.1501, 90\r\n" +
                              "3, 24.15, 1e30, 24.15, 121.1501, 90\r\n");
    const int id = addSession(circuit(L"Odd Ring"));
    const std::string path = exportIds({id});

    useFreshInstallation();
    FakeChooser chooser;
    chooser.raceType = RACE_QUALIFY;
    const std::vector<int> got = importFile(path, chooser);
    ASSERT_EQ(got.size(), 1u);
    LocalTrack_S track;
    ASSERT_TRUE(CLocalTrackDb::getInstance().queryTrackByName(L"Odd Ring", &track));
    const std::string written = testenv::readAll(m_data + "/maps/bcns/" + std::to_string(track.id) + ".bcns");
    EXPECT_EQ(written, "\xFF\xFE" + plat::wideToUtf16le(plat::utf8ToWide(kGates)));
    EXPECT_DOUBLE_EQ(track.maxBoundaryLat, 24.2001);
    EXPECT_DOUBLE_EQ(track.maxBoundaryLon, 121.2002);

    // The same package again (its session removed first) finds that track by the lines it kept.
    ASSERT_TRUE(store()->deleteSession(got[0]));
    const std::vector<int> again = importFile(path, chooser);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(row(again[0]).sName, L"Odd Ring");
    EXPECT_EQ(CLocalTrackDb::getInstance().countUserTracks(), 1);
}

// The new track's gate file cannot be written (a plain file stands where its folder goes, which
// stops root too): the track comes with its gate file or not at all, and the session that needed
// it is not kept; the import stops and says which session and why. With the folder back the
// package comes in whole.
TEST_F(SessPackageTest, ATrackWhoseGateFileCannotBeWrittenIsNotKeptAndItsSessionStopsTheImport)
{
    addTrack(L"Home Ring", kGates);
    const int id = addSession(circuit(L"Home Ring"));
    const SessList_S original = row(id);
    const std::string path = exportIds({id});

    useFreshInstallation();
    testenv::writeFile(m_data + "/maps/bcns", "not a folder");
    FakeChooser chooser;
    chooser.raceType = RACE_QUALIFY;
    std::vector<CString> ids;
    PackageImportRun_S run;
    ASSERT_TRUE(importSessionPackageFile(programStores(), wide(path), &ids, &chooser, &run));
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(store()->countAllSessions(), 0);
    EXPECT_TRUE(store()->queryUnfinishedImports().empty());
    EXPECT_EQ(CLocalTrackDb::getInstance().countUserTracks(), 0);
    EXPECT_TRUE(CLocalTrackDb::getInstance().pendingChanges().empty());
    ASSERT_TRUE(run.failure.failed);
    const CString text = importFailureText(run.failure);
    EXPECT_EQ(text.Find(L"The session of " + formatSessStartDateTime(original.startTime, original.timezone)),
              0)
        << u8(text);
    for (const std::string& name : listFolder(sessions()))
        EXPECT_FALSE(name.starts_with("sess_") || name.starts_with("sana_")) << name << " stays";

    fs::remove(m_data + "/maps/bcns");
    const std::vector<int> got = importFile(path, chooser);
    ASSERT_EQ(got.size(), 1u);
    LocalTrack_S track;
    ASSERT_TRUE(CLocalTrackDb::getInstance().queryTrackByName(L"Home Ring", &track));
    EXPECT_EQ(testenv::readAll(m_data + "/maps/bcns/" + std::to_string(track.id) + ".bcns"), kGates);
    EXPECT_EQ(listFolder(m_data + "/maps/bcns"), (std::set<std::string>{std::to_string(track.id) + ".bcns"}));
}

// A session whose analysis cannot be written is not kept, and neither is the track its import
// made for it (its own name, or the next free one beside a track of that name with other gates):
// no track named by no session, no gate file of it.
TEST_F(SessPackageTest, ATrackMadeForASessionThatIsNotStoredGoesWithIt)
{
    addTrack(L"Home Ring", kGates);
    const std::string path = exportIds({addSession(circuit(L"Home Ring"))});
    useFreshInstallation();
    const std::string gateFolder = m_data + "/maps/bcns";
    // Another program holds the session list while the analysis is written to it.
    auto analysisNotWritten = [this](int sessId) {
        testenv::CLockWaitProbe giveUp(testenv::CLockWaitProbe::kHolderNeverLetsGo);
        testenv::CStoreLock other(sessions() + "sessionList.db", testenv::CStoreLock::kReserved);
        EXPECT_TRUE(other.held());
        return store()->updateBestLap(sessId, BestLapInfo_S{});
    };
    const struct
    {
        const char* name;
        const char* clashingGates; // a track of the same name already there, with other gates
    } cases[] = {{"its own name", nullptr}, {"the next free name", "1, 1, 1, 1, 1, 1\r\n"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.clashingGates)
            addTrack(L"Home Ring", c.clashingGates);
        const int tracksBefore = CLocalTrackDb::getInstance().countUserTracks();
        const std::set<std::string> gatesBefore = listFolder(gateFolder);
        FakeChooser chooser;
        chooser.raceType = RACE_QUALIFY;
        std::vector<CString> ids;
        PackageImportRun_S run;
        run.analyse = analysisNotWritten;
        ASSERT_TRUE(importSessionPackageFile(programStores(), wide(path), &ids, &chooser, &run));
        EXPECT_TRUE(ids.empty());
        EXPECT_TRUE(run.failure.failed);
        EXPECT_EQ(store()->countAllSessions(), 0);
        EXPECT_EQ(CLocalTrackDb::getInstance().countUserTracks(), tracksBefore);
        EXPECT_EQ(listFolder(gateFolder), gatesBefore);
    }
}

TEST_F(SessPackageTest, RallyRoundTripRestoresGatesRoadbookNameAndRoadbook)
{
    auto rallySession = [&](const wchar_t* name, int later) {
        SessList_S s = circuit(name);
        s.raceType = RACE_RALLY;
        s.startTime += later;
        return addSession(s);
    };
    const int a = rallySession(L"Stage A", 0);
    const int b = rallySession(L"Stage B", 3600);
    testenv::writeFile(m_data + "/RallyBeacon/Stage A.bcn", "gates A");
    testenv::writeFile(m_data + "/RallyBeacon/Stage B.bcn", "gates B");
    testenv::writeFile(m_data + "/RallyBeacon/Stage A.txt", "roadbook_name\nMountain Loop\n");
    Roadbook_S rows[2];
    rows[0].sessId = a;
    rows[0].name = L"CP1";
    rows[0].note = L"left 3";
    rows[1].sessId = a;
    rows[1].name = L"CP2";
    ASSERT_TRUE(CRoadbookDb::getInstance()->insertRoadbook(rows, 2));
    const std::string path = exportIds({a, b});
    const auto entries = readZip(path);
    ASSERT_EQ(entries.size(), 10u);
    EXPECT_EQ(entries[4].first, "roadbook_0.txt");
    EXPECT_EQ(entries[4].second, withBom(L"CP1]},{[left 3\r\nCP2]},{[\r\n"));
    EXPECT_NE(entries[3].second.find(utf16(L"roadbook_name\r\nMountain Loop\r\ndesc")), std::string::npos);
    // Without a name file the rally's own name stands in.
    EXPECT_NE(entries[8].second.find(utf16(L"roadbook_name\r\nStage B\r\n")), std::string::npos);

    useFreshInstallation();
    FakeChooser chooser;
    chooser.raceType = RACE_RALLY;
    const std::vector<int> ids = importFile(path, chooser);
    ASSERT_EQ(ids.size(), 2u);
    const CString nameA = row(ids[0]).sName;
    const CString nameB = row(ids[1]).sName;
    EXPECT_TRUE(nameA.str().starts_with(L"import_"));
    EXPECT_NE(nameA, nameB);
    const std::string rally = m_data + "/RallyBeacon/";
    EXPECT_EQ(testenv::readAll(rally + u8(nameA) + ".bcn"), "gates A");
    EXPECT_EQ(testenv::readAll(rally + u8(nameB) + ".bcn"), "gates B");
    EXPECT_EQ(testenv::readAll(rally + u8(nameA) + ".txt"), "roadbook_name\r\nMountain Loop");
    EXPECT_EQ(testenv::readAll(rally + u8(nameB) + ".txt"), "roadbook_name\r\nStage B");
    EXPECT_EQ(testenv::readAll(sessions() + "roadbook_" + std::to_string(ids[0]) + ".txt"),
              withBom(L"CP1]},{[left 3\r\nCP2]},{[\r\n"));
    EXPECT_TRUE(fs::exists(sessions() + "roadbook_" + std::to_string(ids[1]) + ".txt"));
}

TEST_F(SessPackageTest, DragSessionBringsItsAnalysisAndTheUntickedSessionIsLeftOut)
{
    SessList_S s = circuit(L"");
    s.raceType = RACE_DRAG;
    s.dragType = 2;
    std::vector<int> runs;
    for (int k = 0; k < 3; ++k)
    {
        s.startTime += 3600;
        runs.push_back(addSession(s));
    }
    const std::string path = exportIds(runs);
    useFreshInstallation();
    FakeChooser chooser;
    chooser.tickAll = false;
    chooser.ticked = {0, 2};
    chooser.raceType = RACE_DRAG;
    const std::vector<int> ids = importFile(path, chooser);
    EXPECT_EQ(ids, (std::vector<int>{1, 2}));
    for (int id : ids)
    {
        EXPECT_EQ(row(id).dragType, 2);
        sqlite3* db = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open_v2((sessions() + "sana_" + std::to_string(id) + ".db").c_str(), &db,
                                             SQLITE_OPEN_READONLY, nullptr));
        sqlite3_close(db);
    }
    EXPECT_EQ(store()->countAllSessions(), 2);

    // A cancelled chooser adds nothing.
    chooser.ok = false;
    EXPECT_TRUE(importFile(path, chooser).empty());
    EXPECT_EQ(store()->countAllSessions(), 2);
}

// Summaries written by hand, imported from a folder as the unpacking leaves it.
class SessPackageValuesTest : public SessPackageTest
{
protected:
    std::string folder() { return m_folder.empty() ? (m_folder = testenv::makeTempDir("pkg")) : m_folder; }

    void writeSummary(int n, const std::wstring& text)
    {
        testenv::writeFile(folder() + "/summary_" + std::to_string(n) + ".txt", withBom(text));
    }

    void writePoints(int n, const std::vector<WayPoint_S>& pts, bool withBox)
    {
        const std::string file = folder() + "/sess_" + std::to_string(n) + ".db";
        CSessDb db(wide(file));
        ASSERT_TRUE(db.insertWayPoints(pts.data(), static_cast<int>(pts.size())));
        if (withBox)
            db.setBoundary(24.4, 24.2, 121.8, 121.6);
    }

    std::vector<int> importFolder(FakeChooser& chooser)
    {
        std::vector<CString> ids;
        importSessionPackage(programStores(), L"p.lqzx", wide(folder()), &ids, &chooser);
        std::vector<int> out;
        for (const CString& id : ids)
            out.push_back(parsePackageInt(id));
        return out;
    }

    std::string m_folder;
};

TEST_F(SessPackageValuesTest, OutOfRangeValuesAreClampedAndRepairedFromThePoints)
{
    struct Case
    {
        std::wstring lines;
        std::function<void(const SessList_S&)> check;
    };
    const std::vector<Case> cases = {
        {L"devModel\r\n7\r\ndragType\r\n-2\r\ntimezone\r\n841\r\nminValidLapTime\r\n9\r\nunit\r\n2\r\n",
         [](const SessList_S& s) {
             EXPECT_EQ(s.devModel, 0);
             EXPECT_EQ(s.dragType, -1);
             EXPECT_EQ(s.timezone, 0);
             EXPECT_EQ(s.minValidLapTime, 0);
             EXPECT_EQ(s.unit, 0);
         }},
        {L"devModel\r\n-1\r\ntimezone\r\n840\r\nminValidLapTime\r\n10\r\ncarWeight\r\n-"
         L"5\r\nracerWeight\r\nnan\r\n",
         [](const SessList_S& s) {
             EXPECT_EQ(s.devModel, 0);
             EXPECT_EQ(s.timezone, 840);
             EXPECT_EQ(s.minValidLapTime, 10);
             EXPECT_EQ(s.carWeight, 0);
             EXPECT_EQ(s.racerWeight, 0);
         }},
        // A centre on the pole or the date line is no centre: it comes from the points' box.
        {L"centerLat\r\n90\r\ncenterLon\r\n-180\r\n",
         [](const SessList_S& s) {
             EXPECT_DOUBLE_EQ(s.centerLat, 24.3);
             EXPECT_DOUBLE_EQ(s.centerLon, 121.7);
         }},
        // A start time of 0 and a rate that is not 10 or 25 come from the first points.
        {L"startTime\r\n0\r\ntimezone\r\n60\r\nnHz\r\n0\r\ncenterLat\r\n1\r\ncenterLon\r\n1\r\n",
         [](const SessList_S& s) {
             EXPECT_EQ(s.startTime, 1700000000);
             EXPECT_EQ(s.startDateTime, L"2023/11/14 23:13:20");
             EXPECT_EQ(s.nHz, 25);
             EXPECT_EQ(s.devModel, 4);
         }},
        {L"startTime\r\n99999999999999\r\nmapId\r\n-3\r\nsName\r\nX\r\n",
         [](const SessList_S& s) {
             EXPECT_EQ(s.startTime, 2147483647);
             EXPECT_EQ(s.mapId, 0);
             EXPECT_EQ(s.sName, L"X");
         }},
    };
    std::vector<WayPoint_S> pts = {point(1, 1700000000, 0, 24.3, 121.7),
                                   point(2, 1700000000, 40, 24.3, 121.7),
                                   point(3, 1700000000, 80, 24.3, 121.7)};
    for (size_t i = 0; i < cases.size(); ++i)
    {
        // A start first (a summary without one is left out); a case's own start comes later and wins.
        writeSummary(static_cast<int>(i),
                     L"raceType\r\n1\r\nstartTime\r\n1700000000\r\n" + cases[i].lines + L"desc\r\n");
        writePoints(static_cast<int>(i), pts, true);
    }
    FakeChooser chooser;
    chooser.raceType = RACE_DATALOG;
    const std::vector<int> ids = importFolder(chooser);
    ASSERT_EQ(ids.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(i);
        cases[i].check(row(ids[i]));
    }
}

TEST_F(SessPackageValuesTest, CatalogueNameWinsAndSNameCountsOnlyAfterMapId)
{
    testcat::writeCatalogue(m_data,
                            {{12, 0, 1, 1, "Catalogue Ring", "{}", 24, 121, {24, 121, 25, 122}, "", 1}});
    CTrackMapDb::getInstance().rootAt(wide(m_data));
    writeSummary(0, L"startTime\r\n1700000000\r\nmapId\r\n12\r\nsName\r\nPackage Name\r\ndesc\r\n");
    writeSummary(
        1, L"startTime\r\n1700000000\r\nsName\r\nNot After MapId\r\nmapId\r\n0\r\nunit\r\n1\r\ndesc\r\n");
    writeSummary(2, L"startTime\r\n1700000000\r\ndesc\r\n");
    const std::vector<WayPoint_S> pts = {point(1, 1700000000, 0, 24.3, 121.7)};
    writePoints(0, pts, false);
    writePoints(1, pts, false);
    // Index 3's point store holds no point: a row for it would show nothing.
    CSessDb(wide(folder() + "/sess_3.db"));
    writeSummary(3, L"startTime\r\n1700000000\r\ndesc\r\n");
    FakeChooser chooser;
    chooser.raceType = RACE_DATALOG;
    // Index 5 has no summary and index 2 no point store: both are skipped without a row.
    chooser.tickAll = false;
    chooser.ticked = {0, 5, 2, 3, 1};
    const std::vector<int> ids = importFolder(chooser);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(store()->countAllSessions(), 2);
    EXPECT_EQ(CSessDb(ids[1], L"").countWayPoints(), 1);
    EXPECT_EQ(row(ids[0]).mapId, 12);
    EXPECT_EQ(row(ids[0]).sName, L"Catalogue Ring");
    // The line after mapId's value is not "sName": it is dropped, even a key.
    EXPECT_EQ(row(ids[1]).sName, L"");
    EXPECT_EQ(row(ids[1]).unit, 0);
}

TEST_F(SessPackageTest, HostilePackagesAreRefusedAndWriteNothingOutside)
{
    const std::string outside = testenv::makeTempDir("outside");
    const std::wstring summary =
        L"raceType\r\n1\r\nstartTime\r\n1700000000\r\nmapId\r\n0\r\nsName\r\n../../" +
        plat::utf8ToWide(fs::path(outside).filename().string()) + L"/x\r\ndesc\r\n";
    // A database that is not SQLite, and one whose schema would run SQL of the sender's.
    const std::string corrupt = "SQLite format 3" + std::string(4096, '\x5A');
    const std::string trap = testenv::makeTempDir("trap") + "/t.db";
    {
        sqlite3* db = nullptr;
        sqlite3_open(trap.c_str(), &db);
        sqlite3_exec(db,
                     "CREATE TABLE WayPoints(id INTEGER PRIMARY KEY, x); CREATE TABLE info(k, v);"
                     "CREATE TRIGGER t AFTER INSERT ON WayPoints BEGIN DELETE FROM info; END;",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    const std::string points = testenv::makeTempDir("points") + "/p.db";
    {
        const WayPoint_S one = point(1, 1700000000, 0, 24.15, 121.15);
        ASSERT_TRUE(CSessDb(wide(points)).insertWayPoints(&one, 1));
    }
    const std::string path = m_out + "/hostile.lqzx";
    writeRawZip(path, {{"../escaped.txt", "x"},
                       {"sess_0.db", testenv::readAll(points)},
                       {"/tmp/abs.txt", "x"},
                       {"sub/summary_0.txt", withBom(summary)},
                       {"summary_0.db-wal", "x"},
                       {"summary_0.txt", withBom(summary)},
                       {"bcn_0.bcns", kGates},
                       {"summary_1.txt", withBom(L"raceType\r\n1\r\ndesc\r\n")},
                       {"sess_1.db", corrupt},
                       {"summary_2.txt", withBom(L"raceType\r\n1\r\ndesc\r\n")},
                       {"sess_2.db", testenv::readAll(trap)}});
    const auto before = listFolder(fs::path(m_out).parent_path().string());

    FakeChooser chooser;
    chooser.raceType = RACE_SPRINT;
    const std::vector<int> ids = importFile(path, chooser);
    // Only the first session is taken; the two with bad databases get no row.
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(store()->countAllSessions(), 1);
    // The track name is only a name: its gate file is confined to the gate folder by id.
    const SessList_S got = row(ids[0]);
    LocalTrack_S track;
    ASSERT_TRUE(CLocalTrackDb::getInstance().queryTrackByName(got.sName, &track));
    EXPECT_EQ(listFolder(m_data + "/maps/bcns"), (std::set<std::string>{std::to_string(track.id) + ".bcns"}));
    EXPECT_TRUE(listFolder(outside).empty());
    EXPECT_EQ(listFolder(fs::path(m_out).parent_path().string()), before);
    EXPECT_FALSE(fs::exists("/tmp/abs.txt"));
    EXPECT_FALSE(fs::exists(sessions() + "sess_2.db"));

    // A package that is no zip at all.
    testenv::writeFile(m_out + "/junk.lqzx", "not a zip");
    std::vector<CString> none;
    EXPECT_FALSE(importSessionPackageFile(programStores(), wide(m_out + "/junk.lqzx"), &none, &chooser));
}

// However many entries a package holds or claims, its refused ones make one debug-log line; an
// end record claiming 2^31-1 entries once took days of "refused entry" lines.
TEST_F(SessPackageTest, RefusedEntriesMakeOneLogLinePerPackage)
{
    const std::string summary = withBom(L"raceType\r\n1\r\ndesc\r\n");
    const std::string hostile = m_out + "/hostile.lqzx";
    writeRawZip(hostile, {{"../a.txt", "x"}, {"summary_0.txt", summary}, {"b.txt", "x"}, {"dir/", ""}});
    const std::string claiming = m_out + "/claiming.lqzx";
    writeRawZip(claiming, {{"summary_0.txt", summary}, {"notes.txt", "x"}});
    testenv::writeFile(claiming, withClaimedCount(testenv::readAll(claiming), 0x7FFFFFFF));
    struct Case
    {
        std::string path;
        std::wstring line;
    };
    const std::vector<Case> cases = {
        {hostile, L"importSessionPackage: refused 3 of 4 entries (first \"../a.txt\")\r\n"},
        {claiming, L"importSessionPackage: refused 1 of "},
    };
    for (const Case& c : cases)
    {
        testenv::DebugLogCapture log;
        FakeChooser chooser;
        chooser.tickAll = false;
        std::vector<CString> ids;
        // A package that still hangs here fails on the test's time limit.
        EXPECT_TRUE(importSessionPackageFile(programStores(), wide(c.path), &ids, &chooser)) << c.path;
        EXPECT_TRUE(ids.empty());
        const std::wstring text = log.text();
        EXPECT_EQ(0u, text.find(c.line)) << u8(CString(text));
        EXPECT_EQ(1, std::count(text.begin(), text.end(), L'\n')) << u8(CString(text));
    }
    // The claiming package stops at its first entry past the real ones.
    testenv::DebugLogCapture log;
    FakeChooser chooser;
    chooser.tickAll = false;
    std::vector<CString> ids;
    importSessionPackageFile(programStores(), wide(claiming), &ids, &chooser);
    EXPECT_TRUE(log.endsWith(L"(first \"notes.txt\"), stopped at corrupt entry 2\r\n"))
        << u8(CString(log.text()));
}

TEST_F(SessPackageTest, AnExistingTargetIsNotReplaced)
{
    const std::string path = exportIds({addSession(circuit(L""))});
    useFreshInstallation();
    testenv::writeFile(sessions() + "sess_1.db", "older file");
    FakeChooser chooser;
    chooser.raceType = RACE_SPRINT;
    // The session cannot have its own points: it is not stored, and says why.
    PackageImportRun_S run;
    std::vector<CString> ids;
    EXPECT_TRUE(importSessionPackageFile(programStores(), wide(path), &ids, &chooser, &run));
    EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(run.failure.failed);
    EXPECT_EQ(run.failure.fault, faultOther);
    EXPECT_EQ(store()->countAllSessions(), 0);
    EXPECT_TRUE(store()->queryUnfinishedImports().empty());
    EXPECT_EQ(testenv::readAll(sessions() + "sess_1.db"), "older file");
}

// No duplicate test: the same package twice gives every session twice, each whole, under ids of
// its own.
TEST_F(SessPackageTest, APackageImportedTwiceAddsEverySessionTwiceUnderNewIds)
{
    const std::vector<int> runs = addHourlyRuns(3);
    const std::string path = exportIds(runs);
    useFreshInstallation();
    FakeChooser chooser;
    chooser.raceType = RACE_SPRINT;
    const std::vector<int> first = importFile(path, chooser);
    const std::vector<int> second = importFile(path, chooser);
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 3u);
    std::set<int> ids(first.begin(), first.end());
    ids.insert(second.begin(), second.end());
    EXPECT_EQ(ids.size(), 6u);
    EXPECT_EQ(store()->countAllSessions(), 6);
    for (size_t k = 0; k < 3; ++k)
    {
        EXPECT_EQ(row(second[k]).startTime, row(first[k]).startTime);
        EXPECT_DOUBLE_EQ(row(second[k]).centerLat, row(first[k]).centerLat);
        EXPECT_EQ(CSessDb(first[k], L"").countWayPoints(), 50);
        EXPECT_EQ(CSessDb(second[k], L"").countWayPoints(), 50);
    }
    EXPECT_TRUE(store()->queryUnfinishedImports().empty());
}

namespace
{
enum class Damage_E
{
    checksum, // the entry's bytes no longer match its checksum
    cut,      // the entry ends half way, its size and checksum those of the whole
    replaced, // the entry is whole, with other bytes
};

// `package` written again as `out`, entry `name` damaged as told (`bytes` for a replacement).
void writeDamaged(const std::vector<std::pair<std::string, std::string>>& package, const std::string& out,
                  const std::string& name, Damage_E damage, const std::string& bytes = {})
{
    zipFile zf = zipOpen64(out.c_str(), 0);
    ASSERT_TRUE(zf);
    for (const auto& [entry, data] : package)
    {
        if (entry != name)
            testenv::addStoredEntry(zf, entry, data, data.size(), testenv::crcOf(data));
        else if (damage == Damage_E::checksum)
            testenv::addStoredEntry(zf, entry, data, data.size(), testenv::crcOf(data) ^ 1);
        else if (damage == Damage_E::cut)
            testenv::addStoredEntry(zf, entry, data.substr(0, data.size() / 2), data.size(),
                                    testenv::crcOf(data));
        else
            testenv::addStoredEntry(zf, entry, bytes, bytes.size(), testenv::crcOf(bytes));
    }
    ASSERT_EQ(ZIP_OK, zipClose(zf, nullptr));
}

// A point file of the package's own kind without a point.
std::string pointFileWithoutPoints()
{
    const std::string file = testenv::makeTempDir("nopoints") + "/sess.db";
    {
        CSessDb db(CString(plat::utf8ToWide(file)));
        const WayPoint_S one = point(1, 1700000000, 0, 24.15, 121.15);
        EXPECT_TRUE(db.insertWayPoints(&one, 1));
    }
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "DELETE FROM WayPoints;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return testenv::readAll(file);
}
} // namespace

// An entry that cannot be unpacked whole stops the import before the chooser: nothing of the
// package is stored, nothing of the entry stays, and the stop names the session and the cause.
// An entry that unpacks but cannot be a session's (a damaged or empty point file) leaves that
// session out and names it; the others come in whole.
TEST_F(SessPackageTest, ADamagedPackageStoresNoHalfSessionAndSaysTheCauseAndEveryLeftOutSession)
{
    const std::vector<int> runs = addHourlyRuns(3);
    std::vector<SessList_S> rows;
    for (int id : runs)
        rows.push_back(row(id));
    const auto entries = readZip(exportIds(runs));
    useFreshInstallation();
    const CString second = formatSessStartDateTime(rows[1].startTime, rows[1].timezone);
    const std::string junk = "SQLite format 3" + std::string(4096, '\x5A');

    struct Case
    {
        const char* what;
        std::string entry;
        Damage_E damage;
        std::string bytes;
        // The stop said, or empty for a package the import goes through.
        std::wstring stop;
        std::vector<std::wstring> leftOut;
    };
    const std::vector<Case> cases = {
        {"checksum",
         "sess_1.db",
         Damage_E::checksum,
         "",
         L"The session of " + second.str() +
             L" could not be stored: its file sess_1.db in the session package is damaged",
         {}},
        {"cut entry",
         "sess_1.db",
         Damage_E::cut,
         "",
         L"The session of " + second.str() +
             L" could not be stored: its file sess_1.db in the session package is damaged",
         {}},
        {"cut summary",
         "summary_1.txt",
         Damage_E::cut,
         "",
         L"The session of summary_1.txt could not be stored: its file summary_1.txt",
         {}},
        {"damaged point file",
         "sess_1.db",
         Damage_E::replaced,
         junk,
         L"",
         {second.str() + L" (its point file in the package is damaged)"}},
        {"point file without points",
         "sess_1.db",
         Damage_E::replaced,
         pointFileWithoutPoints(),
         L"",
         {second.str() + L" (its point file in the package holds no points)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = m_out + "/damaged.lqzx";
        writeDamaged(entries, path, c.entry, c.damage, c.bytes);
        const int before = store()->countAllSessions();
        FakeChooser chooser;
        chooser.raceType = RACE_SPRINT;
        PackageImportRun_S run;
        std::vector<CString> ids;
        ASSERT_TRUE(importSessionPackageFile(programStores(), wide(path), &ids, &chooser, &run));
        EXPECT_TRUE(store()->queryUnfinishedImports().empty());
        EXPECT_EQ(run.leftOut.size(), c.leftOut.size());
        for (size_t i = 0; i < std::min(run.leftOut.size(), c.leftOut.size()); ++i)
            EXPECT_EQ(run.leftOut[i], c.leftOut[i]);
        if (!c.stop.empty())
        {
            EXPECT_EQ(run.unpackStop.Find(c.stop.c_str()), 0) << u8(run.unpackStop);
            EXPECT_TRUE(chooser.askedFolder.IsEmpty()) << "the chooser was shown";
            EXPECT_TRUE(ids.empty());
            EXPECT_EQ(store()->countAllSessions(), before);
            continue;
        }
        EXPECT_TRUE(run.unpackStop.IsEmpty()) << u8(run.unpackStop);
        ASSERT_EQ(ids.size(), 2u);
        EXPECT_EQ(store()->countAllSessions(), before + 2);
        EXPECT_EQ(row(parsePackageInt(ids[0])).startTime, rows[0].startTime);
        EXPECT_EQ(row(parsePackageInt(ids[1])).startTime, rows[2].startTime);
        for (const CString& id : ids)
            EXPECT_EQ(CSessDb(parsePackageInt(id), L"").countWayPoints(), 50);
    }
}

// A summary without a startTime line (here an emptied one) leaves the session's start at 0,
// unrepaired, as the package's format has it: the session is stored with the others.
TEST_F(SessPackageTest, ASummaryWithoutAStartLineIsStoredWithStartZero)
{
    const auto entries = readZip(exportIds(addHourlyRuns(2)));
    useFreshInstallation();
    const std::string path = m_out + "/nostart.lqzx";
    writeDamaged(entries, path, "summary_1.txt", Damage_E::replaced, "");
    FakeChooser chooser;
    chooser.raceType = RACE_SPRINT;
    PackageImportRun_S run;
    std::vector<CString> ids;
    ASSERT_TRUE(importSessionPackageFile(programStores(), wide(path), &ids, &chooser, &run));
    EXPECT_TRUE(run.leftOut.empty()) << u8(run.leftOut.empty() ? CString() : run.leftOut[0]);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(row(parsePackageInt(ids[1])).startTime, 0);
    EXPECT_EQ(CSessDb(parsePackageInt(ids[1]), L"").countWayPoints(), 50);
}

// Files that are no session package: the import says false and asks nothing.
TEST_F(SessPackageTest, AFileThatIsNoPackageIsToldApartAndNothingIsAsked)
{
    const std::string package = testenv::readAll(exportIds({addSession(circuit(L""))}));
    const std::string noSummary = m_out + "/nosummary.lqzx";
    writeRawZip(noSummary, {{"sess_0.db", "x"}});
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"no zip", "not a zip at all"},
        {"empty", ""},
        {"cut", package.substr(0, package.size() / 2)},
        {"no summary", testenv::readAll(noSummary)},
    };
    useFreshInstallation();
    for (const Case& c : cases)
    {
        const std::string path = m_out + "/not.lqzx";
        testenv::writeFile(path, c.bytes);
        FakeChooser chooser;
        PackageImportRun_S run;
        std::vector<CString> ids;
        EXPECT_FALSE(importSessionPackageFile(programStores(), wide(path), &ids, &chooser, &run)) << c.what;
        EXPECT_TRUE(chooser.askedFolder.IsEmpty()) << c.what;
        EXPECT_TRUE(run.unpackStop.IsEmpty()) << c.what;
    }
    EXPECT_EQ(store()->countAllSessions(), 0);
}

// The temporary folder's disk fills while the package is unpacked: the import stops before the
// chooser, names the session whose file did not fit and the cause, and leaves nothing behind.
class SessPackageFullTempTest : public SessPackageTest
{
protected:
    // The session whose point file does not fit: 5000 points are far above what either limit
    // below lets through, its summary well below.
    std::string bigPackage(CString* start)
    {
        const int id = addSession(circuit(L""), 5000);
        const SessList_S s = row(id);
        *start = formatSessStartDateTime(s.startTime, s.timezone);
        const std::string path = exportIds({id});
        useFreshInstallation();
        return path;
    }

    void expectStopped(const std::string& path, const CString& start, const std::wstring& cause)
    {
        FakeChooser chooser;
        PackageImportRun_S run;
        std::vector<CString> ids;
        ASSERT_TRUE(importSessionPackageFile(programStores(), wide(path), &ids, &chooser, &run));
        EXPECT_TRUE(chooser.askedFolder.IsEmpty()) << "the chooser was shown";
        EXPECT_TRUE(ids.empty());
        EXPECT_EQ(store()->countAllSessions(), 0);
        const std::wstring said = run.unpackStop.str();
        EXPECT_EQ(said.find(L"The session of " + start.str() +
                            L" could not be stored: its file sess_0.db could not "
                            L"be unpacked into the temporary folder "),
                  0u)
            << u8(run.unpackStop);
        EXPECT_NE(said.find(cause), std::wstring::npos) << u8(run.unpackStop);
    }
};

// As any user: the unpacking process may not grow a file past a few pages.
TEST_F(SessPackageFullTempTest, AWriteRefusedWhileUnpackingStopsTheImportWithItsCause)
{
    CString start;
    const std::string path = bigPackage(&start);
    testenv::FileSizeLimit limit(16384);
    expectStopped(path, start, L"the file grew larger than the system allows");
}

// A small tmpfs as the temporary folder: mounting needs root with CAP_SYS_ADMIN.
TEST_F(SessPackageFullTempTest, AFullTemporaryFolderStopsTheImportAndSaysTheDiskIsFull)
{
    const std::string runtime = testenv::makeTempDir("runtime");
    if (mount("lapmira-tmp", runtime.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
        GTEST_SKIP() << "a tmpfs cannot be mounted here (root with CAP_SYS_ADMIN is needed); the any-user "
                        "case above covers the refused write";
    const testenv::ScopedUnmount unmount(runtime);
    CString start;
    const std::string path = bigPackage(&start);
    testenv::ScopedEnv env("XDG_RUNTIME_DIR", runtime.c_str());
    expectStopped(path, start, L"the disk is full");
    EXPECT_TRUE(listFolder(runtime).empty()) << "the work folder stays";
}

TEST_F(SessPackageTest, ExportConfinesARallyNameToTheRallyFolder)
{
    SessList_S s = circuit(L"../secret");
    s.raceType = RACE_RALLY;
    const int id = addSession(s);
    testenv::writeFile(m_data + "/secret.bcn", "not for export");
    testenv::writeFile(m_data + "/secret.txt", "roadbook_name\nleaked\n");
    const auto entries = readZip(exportIds({id}));
    EXPECT_EQ(namesOf(entries),
              (std::vector<std::string>{"sess_0.db", "sana_0.db", "summary_0.txt", "roadbook_0.txt"}));
    EXPECT_NE(entries[2].second.find(utf16(L"roadbook_name\r\n../secret\r\n")), std::string::npos);
}

TEST_F(SessPackageTest, OtherThreadsInsertingDuringAnImportChangeNoOtherRow)
{
    std::vector<int> ids;
    for (int i = 0; i < 12; ++i)
    {
        SessList_S s = circuit(L"");
        s.startTime = 1700000000 + i;
        ids.push_back(addSession(s, 5));
    }
    const std::string path = exportIds(ids);
    useFreshInstallation();

    std::atomic<bool> stop{false};
    std::thread other([&] {
        for (int k = 0; !stop; ++k)
        {
            SessList_S s;
            s.sName = L"other";
            s.startTime = 42;
            store()->insertSession(s);
        }
    });
    FakeChooser chooser;
    chooser.raceType = RACE_SPRINT;
    const std::vector<int> got = importFile(path, chooser);
    stop = true;
    other.join();

    ASSERT_EQ(got.size(), ids.size());
    for (size_t i = 0; i < got.size(); ++i)
    {
        EXPECT_EQ(row(got[i]).startTime, 1700000000 + static_cast<int>(i));
        EXPECT_EQ(CSessDb(got[i], L"").countWayPoints(), 5);
    }
    const std::set<int> imported(got.begin(), got.end());
    const int count = store()->countAllSessions();
    std::vector<SessList_S> all(static_cast<size_t>(count));
    store()->queryAllSessions(all.data(), count);
    for (int i = 0; i < count; ++i)
        if (!imported.count(all[i].id))
        {
            EXPECT_EQ(all[i].sName, L"other");
            EXPECT_EQ(all[i].startTime, 42);
        }
}

TEST_F(SessPackageTest, ExportCopiesAPointStoreThatIsBeingWrittenAsAConsistentSnapshot)
{
    const int id = addSession(circuit(L""), 10);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        CSessDb db(id, L"");
        for (int k = 0; !stop; ++k)
        {
            std::vector<WayPoint_S> batch;
            for (int i = 0; i < 200; ++i)
                batch.push_back(point(1000 + k * 200 + i, 1700000000, 0, 24.1, 121.1));
            db.insertWayPoints(batch.data(), static_cast<int>(batch.size()));
        }
    });
    for (int round = 0; round < 5; ++round)
    {
        const auto entries = readZip(exportIds({id}));
        ASSERT_EQ(entries[0].first, "sess_0.db");
        const std::string copy = m_out + "/copy.db";
        testenv::writeFile(copy, entries[0].second);
        // Whole batches only, and a file SQLite finds sound.
        EXPECT_TRUE(isSafePackageDatabase(wide(copy)));
        sqlite3* db = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READONLY, nullptr));
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM WayPoints;", -1, &stmt, nullptr);
        ASSERT_EQ(SQLITE_ROW, sqlite3_step(stmt));
        EXPECT_EQ((sqlite3_column_int(stmt, 0) - 10) % 200, 0);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        fs::remove(copy);
    }
    stop = true;
    writer.join();
}

TEST(PackageDatabaseCheck, OnlyTablesAndIndexesAsSqliteReadsThemPass)
{
    const std::string dir = testenv::makeTempDir("schemas");
    // Each store: its statements, then (when given) the virtual table's schema text rewritten as
    // a sender may write it: SQLite reads any spelling that parses as the same live table.
    struct Case
    {
        const char* what;
        const char* sql;
        const char* respelled; // the new text of the entry named "v"
        bool safe;
    } cases[] = {
        {"tables, indexes, a unique key and a counter",
         "CREATE TABLE a(id INTEGER PRIMARY KEY AUTOINCREMENT, k TEXT UNIQUE); CREATE INDEX ai ON a(k);"
         "CREATE TABLE \"CREATE VIRTUAL TABLE\"(x); INSERT INTO a(k) VALUES('x');",
         nullptr, true},
        {"fts4", "CREATE TABLE a(x); CREATE VIRTUAL TABLE v USING fts4(body);", nullptr, false},
        {"fts5", "CREATE TABLE a(x); CREATE VIRTUAL TABLE v USING fts5(body);", nullptr, false},
        {"rtree", "CREATE TABLE a(x); CREATE VIRTUAL TABLE v USING rtree(id, x0, x1);", nullptr, false},
        {"two spaces", "CREATE VIRTUAL TABLE v USING fts4(body);", "CREATE  VIRTUAL TABLE v USING fts4(body)",
         false},
        {"a comment", "CREATE VIRTUAL TABLE v USING fts4(body);",
         "create /*x*/ virtual table v using fts4(body)", false},
        {"tabs and case", "CREATE VIRTUAL TABLE v USING fts4(body);",
         "cReAtE\tViRtUaL\tTaBlE\tv USING fts4(body)", false},
        {"a module this SQLite lacks", "CREATE VIRTUAL TABLE v USING fts4(body);",
         "CREATE VIRTUAL TABLE v USING nosuchmodule(body)", false},
        {"a trigger", "CREATE TABLE a(x); CREATE TRIGGER t AFTER INSERT ON a BEGIN DELETE FROM a; END;",
         nullptr, false},
        {"a view", "CREATE TABLE a(x); CREATE VIEW w AS SELECT x FROM a;", nullptr, false},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = dir + "/s" + std::to_string(n++) + ".db";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        if (c.respelled)
        {
            ASSERT_EQ(sqlite3_exec(db, "PRAGMA writable_schema=ON;", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, "UPDATE sqlite_schema SET sql=? WHERE name='v';", -1, &st, nullptr);
            sqlite3_bind_text(st, 1, c.respelled, -1, SQLITE_STATIC);
            EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
            EXPECT_EQ(sqlite3_changes(db), 1);
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        EXPECT_EQ(isSafePackageDatabase(CString(plat::utf8ToWide(path).c_str())), c.safe);
        EXPECT_FALSE(fs::exists(path + "-journal") || fs::exists(path + "-wal"))
            << "the check left a file beside it";
    }
}
