// Old track packages: a real .lqz written and read back with minizip, and imported again.

#include "SportFixture.h"
#include "ShellHelpers.h"

#include "SportLapAnalysis.h"
#include "SportLapPoint.h"
#include "SportProjMgr.h"
#include "SportTrackPackage.h"
#include "SportUser.h"

#include "Platform/KnownFolders.h"
#include "hxlFolderScan.h"
#include "support/Files.h"
#include "support/ScopedEnv.h"
#include "zqUnzip.h"
#include "zqZipWriter.h"

#include <cerrno>
#include <fstream>
#include <set>

using namespace sporttest;
namespace fs = std::filesystem;

namespace
{
// Runs the package code with the lap analysis installed and with the shared project manager, whose
// users and lap points the tests create and count.
struct SportPackageTest : SportTest
{
    void SetUp() override
    {
        SportTest::SetUp();
        installSportLapAnalysis();
    }
    void TearDown() override
    {
        setSportLapModelFactory(nullptr);
        m_tracks.clear();
        // The manager is a single instance that outlasts the test. Tests expect exact numbers of
        // lap points, so it has to be closed before the next one starts.
        CSportProjMgr::getInstance()->close();
        SportTest::TearDown();
    }

    // A track of the user made as the package import makes them.
    CSportTrack* userTrack(CSportUser* user, const std::string& name, int points)
    {
        // Creates the database in the projects folder, opens it again and builds the track from
        // the first line in it. The result is null if the database does not open or holds no line.
        makeTrackDb(name, samplePoints(points));
        hxlDoc_C* db = CSportTrack::openTrackDb(CString(plat::utf8ToWide(name)));
        utList_C lines;
        if (!db || db->listLines(lines, nullptr, true) < 1)
            return nullptr;
        return createTrackFromLine(static_cast<hxlLine_C*>(lines.headPosition()->item), user,
                                   CString(plat::utf8ToWide(name)), 1, 0);
    }

    // Taken before and after an export or import, these names reveal work copies left behind. A
    // set makes the order of the directory listing irrelevant.
    static std::set<std::string> tempEntries()
    {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(plat::wideToUtf8(tempWorkBaseFolder().str())))
            out.insert(e.path().filename().string());
        return out;
    }
};

// Lists the entry names as stored in the archive. An archive that cannot be opened gives an empty
// list, so callers check for that first.
std::vector<std::wstring> zipNames(const std::string& zip)
{
    std::vector<std::wstring> names;
    ZipHandle_S* h = openZip(plat::utf8ToWide(zip).c_str(), nullptr);
    if (!h)
        return names;
    ZipEntry_S entry;
    // Index -1 asks about the archive as a whole, and the index field then holds the number of
    // entries, which bounds the loop.
    getZipItem(h, -1, &entry);
    for (int i = 0; i < entry.index; ++i)
    {
        ZipEntry_S item;
        getZipItem(h, i, &item);
        names.push_back(item.name);
    }
    closeUnzip(h);
    return names;
}
} // namespace

TEST_F(SportPackageTest, ExportOfTwoTracksAndImportUnderNewFolderNames)
{
    CSportProjMgr* mgr = CSportProjMgr::getInstance();
    CSportUser* rider = mgr->createUser(L"Rider", true);
    rider->setDeviceName(L"LT-1");
    const std::string a = uniqueName("pkgA"), b = uniqueName("pkgB");
    CSportTrack* ta = userTrack(rider, a, 30);
    CSportTrack* tb = userTrack(rider, b, 30);
    ASSERT_TRUE(ta && tb);
    const std::string zip = testenv::makeTempDir("out") + "/two.lqz";
    const auto before = tempEntries();
    // The list ends with a null line. It must neither fail the export nor add anything, and
    // user.txt below indeed holds records for two tracks only.
    ASSERT_TRUE(exportTrackPackage(CString(plat::utf8ToWide(zip)),
                                   {ta->getLineObject(), tb->getLineObject(), nullptr}));
    EXPECT_EQ(tempEntries(), before);

    const std::vector<std::wstring> names = zipNames(zip);
    ASSERT_FALSE(names.empty());
    const std::wstring wa = plat::utf8ToWide(a), wb = plat::utf8ToWide(b);
    bool hasUserTxt = false, hasA = false, hasB = false;
    for (const std::wstring& n : names)
    {
        hasUserTxt |= n == L"user.txt";
        hasA |= n == wa + L"\\obuser.poi";
        hasB |= n == wb + L"\\obuser.poi";
        // Backslashes inside names; only a folder entry ends with the zip folder mark.
        EXPECT_EQ(n.find(L'/'), n.back() == L'/' ? n.size() - 1 : std::wstring::npos) << plat::wideToUtf8(n);
    }
    EXPECT_TRUE(hasUserTxt && hasA && hasB);
    // user.txt, read back from the archive.
    ZipHandle_S* h = openZip(plat::utf8ToWide(zip).c_str(), nullptr);
    int index = -1;
    ZipEntry_S entry;
    // Zero means success here. The entry found supplies the unpacked size, which the buffer needs
    // before the data is read into it.
    ASSERT_EQ(findZipItem(h, L"user.txt", false, &index, &entry), 0u);
    std::string bytes(static_cast<size_t>(entry.uncompressedSize), '\0');
    ASSERT_EQ(unzipItemToMemory(h, index, bytes.data(), bytes.size()), 0u);
    closeUnzip(h);
    // Each track takes three lines, its folder, its user and the user's device name, all closed by
    // CR LF. The text is UTF-16 little endian after its mark.
    EXPECT_EQ(bytes, "\xFF\xFE" +
                         plat::wideToUtf16le(wa + L"\r\nRider\r\nLT-1\r\n" + wb + L"\r\nRider\r\nLT-1\r\n"));

    // Into a database holding TrackFile_1 to TrackFile_3: the next free names, whatever the
    // package called its folders.
    for (int i = 1; i <= 3; ++i)
        fs::create_directories(m_projects + "/TrackFile_" + std::to_string(i));
    std::vector<CSportTrack*> imported;
    ASSERT_TRUE(
        importTrackPackageFile(imported, CString(plat::utf8ToWide(zip)), nullptr, CSportTrack::RACE_SPRINT));
    ASSERT_EQ(imported.size(), 2u);
    std::set<std::wstring> files;
    for (CSportTrack* t : imported)
    {
        files.insert(t->getTrackFile().str());
        // The user named in the package already exists, so the tracks must go to that same object
        // and not to a second user of the same name.
        EXPECT_EQ(t->getOwner(), rider);
        int count = 0;
        t->getPoints(count);
        EXPECT_EQ(count, 30);
    }
    // Compared as a set, since it does not matter which of the two tracks gets which free name.
    EXPECT_EQ(files, (std::set<std::wstring>{L"TrackFile_4", L"TrackFile_5"}));
    EXPECT_EQ(tempEntries(), before);
}

TEST_F(SportPackageTest, UnknownUsersAreMadeAndDataLogTracksGetBeaconsWithoutLaps)
{
    CSportProjMgr* mgr = CSportProjMgr::getInstance();
    CSportUser* ann = mgr->createUser(L"Ann", true);
    CSportTrack* track = userTrack(ann, uniqueName("pkgLog"), 40);
    const std::string zip = testenv::makeTempDir("log") + "/log.lqz";
    ASSERT_TRUE(exportTrackPackage(CString(plat::utf8ToWide(zip)), {track->getLineObject()}));
    // Import where Ann is unknown: she is made, and the track is hers.
    mgr->removeUser(ann);
    std::vector<CSportTrack*> imported;
    ASSERT_TRUE(importTrackPackageFile(imported, CString(plat::utf8ToWide(zip)), nullptr,
                                       CSportTrack::RACE_DATA_LOG));
    ASSERT_EQ(imported.size(), 1u);
    ASSERT_TRUE(imported[0]->getOwner());
    EXPECT_EQ(imported[0]->getOwner()->getName(), L"Ann");
    // The track has no laps on import, so two lap points are made for it, the first of lap type 1
    // and the second of type 2. The type is checked both in the object and in its stored field.
    ASSERT_EQ(mgr->getLapPoints().size(), 2u);
    EXPECT_EQ(mgr->getLapPoints()[0]->getLapType(), 1);
    EXPECT_EQ(mgr->getLapPoints()[1]->getLapType(), 2);
    EXPECT_EQ(mgr->getLapPoints()[0]->getFieldText(L"LapPointFieldLapType"), L"1");
    EXPECT_TRUE(fs::exists(plat::wideToUtf8(getHxlLib().getDataFolder().str()) +
                           "/TrackMap/MyBeacon/TempBeacon.bcn"));
    // A second data-log import of the same track finds its laps between those gates: no more.
    imported.clear();
    ASSERT_TRUE(importTrackPackageFile(imported, CString(plat::utf8ToWide(zip)), nullptr,
                                       CSportTrack::RACE_DATA_LOG));
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(mgr->getLapPoints().size(), 2u);
}

TEST_F(SportPackageTest, AHostilePackageWritesNothingOutside)
{
    const std::string dir = testenv::makeTempDir("hostile");
    const std::string zip = dir + "/evil.lqz";
    const std::string payload = dir + "/payload.txt";
    std::ofstream(payload) << "x";
    zqZipWriter_C* w = nullptr;
    ASSERT_EQ(createZip(&w, plat::utf8ToWide(zip).c_str()), 0);
    // Two entry names climb out of the target folder, one with backslashes and one with slashes,
    // since either may act as a separator. The user.txt beside them holds a single letter instead
    // of track records.
    zipAddFile(w, L"..\\..\\escaped_a.txt", plat::utf8ToWide(payload).c_str());
    zipAddFile(w, L"../escaped_b.txt", plat::utf8ToWide(payload).c_str());
    zipAddFile(w, L"user.txt", plat::utf8ToWide(payload).c_str());
    // Closing completes the archive, so it has to happen before the import opens the file.
    closeZip(w);
    const auto before = tempEntries();
    std::vector<CSportTrack*> imported;
    importTrackPackageFile(imported, CString(plat::utf8ToWide(zip)), nullptr, CSportTrack::RACE_SPRINT);
    EXPECT_TRUE(imported.empty());
    EXPECT_EQ(tempEntries(), before);
    // Searches everything under the temporary home, not just the work folder. With a start
    // position of 0, rfind matches only at the beginning of the name, so this is a prefix test.
    for (const auto& e : fs::recursive_directory_iterator(testenv::tempHome()))
        EXPECT_EQ(e.path().filename().string().rfind("escaped_", 0), std::string::npos) << e.path();
}

TEST_F(SportPackageTest, APackageThatCannotBeWrittenWholeFails)
{
    CSportUser* rider = CSportProjMgr::getInstance()->createUser(L"Writer", true);
    CSportTrack* track = userTrack(rider, uniqueName("pkgFail"), 30);
    ASSERT_TRUE(track);
    // The two targets fail at different moments: in a missing folder the archive cannot even be
    // created, while /dev/full opens normally and then refuses the data with ENOSPC.
    struct
    {
        const char* what;
        std::string target;
        int cause; // the errno said
    } cases[] = {
        {"no such folder", testenv::makeTempDir("gone") + "/missing/t.lqz", ENOENT},
        {"every write fails", "/dev/full", ENOSPC},
    };
    const auto before = tempEntries();
    for (const auto& c : cases)
    {
        // Not every platform has this device, so the case is left out where it is absent.
        if (c.target == "/dev/full" && !fs::exists("/dev/full"))
            continue;
        // Starts at 0 in each round, so the cause from the previous case cannot satisfy the check.
        int err = 0;
        EXPECT_FALSE(exportTrackPackage(CString(plat::utf8ToWide(c.target)), {track->getLineObject()}, &err))
            << c.what;
        EXPECT_EQ(err, c.cause) << c.what;
        EXPECT_EQ(tempEntries(), before) << c.what << ": the copies go all the same";
    }

    // No work folder for the copies (no private runtime folder, a cache folder that cannot be
    // made): nothing is written, and that is no success.
    const std::string target = testenv::makeTempDir("nowork") + "/t.lqz";
    // An ordinary file stands where the parent folder would have to be, so creating the cache
    // folder below it fails whatever rights the test runs with.
    const std::string blocker = testenv::makeTempDir("blocker") + "/a-file";
    testenv::writeFile(blocker, "not a folder");
    {
        testenv::ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
        testenv::ScopedEnv cache("XDG_CACHE_HOME", (blocker + "/cache").c_str());
        int err = 0;
        EXPECT_FALSE(exportTrackPackage(CString(plat::utf8ToWide(target)), {track->getLineObject()}, &err));
        // Only the presence of a cause is required here, not a particular one.
        EXPECT_NE(err, 0);
    }
    // Not even an empty archive may be left at the target.
    EXPECT_FALSE(fs::exists(target));
}
