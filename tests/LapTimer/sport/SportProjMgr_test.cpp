#include "SportProjMgr.h"

#include "support/FakeGuiServices.h"

#include <gtest/gtest.h>

namespace
{
struct FakeLabel : statusLabel_V
{
    CString text;
    bool visible = false;
    void setText(const CString& t) override { text = t; }
    void show(bool v) override { visible = v; }
};

struct FakeBar : progressBar_V
{
    int pos = -1;
    bool visible = false;
    void setPos(int p) override { pos = p; }
    void show(bool v) override { visible = v; }
};
} // namespace

TEST(SportProjMgrStatus, DoesNothingBeforeTheWindowsAreSetAndMovesAHiddenBar)
{
    CSportProjMgr* mgr = CSportProjMgr::getInstance();
    ASSERT_EQ(mgr, CSportProjMgr::getInstance());
    mgr->setProgress(10, L"early"); // no windows yet: no effect, no failure
    mgr->showProgressBar();

    FakeLabel label;
    FakeBar bar;
    mgr->m_pStatusLabel = &label;
    mgr->m_pProgressBar = &bar;
    mgr->showProgressBar();
    EXPECT_TRUE(label.visible && bar.visible);
    mgr->hideProgressBar();
    EXPECT_FALSE(label.visible || bar.visible);
    mgr->setProgress(40, L"Update Tracks");
    EXPECT_EQ(bar.pos, 40);
    EXPECT_EQ(label.text, L"Update Tracks");
    mgr->setStatusText(L"done");
    EXPECT_EQ(label.text, L"done");
    EXPECT_EQ(bar.pos, 40);

    mgr->m_pStatusLabel = nullptr;
    mgr->m_pProgressBar = nullptr;
}

TEST(SportProjMgrStatus, MainProgressMovesTheManagersBar)
{
    CSportProjMgr* mgr = CSportProjMgr::getInstance();
    ASSERT_EQ(mgr->m_pProgressBar, nullptr);
    EXPECT_TRUE(setMainProgressPos(5)); // no bar yet: nothing to move, still true
    FakeBar bar;
    mgr->m_pProgressBar = &bar;
    EXPECT_TRUE(setMainProgressPos(42));
    EXPECT_EQ(bar.pos, 42);
    mgr->m_pProgressBar = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Opening the sport database on a root folder, users and tracks loaded from it.

#include "SportFieldCache.h"
#include "SportLapModel.h"
#include "SportTrack.h"
#include "SportUser.h"

#include "LapTimer/project/FakeImageCodec.h"
#include "Platform/Utf.h"
#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlLib.h"
#include "hxlLine.h"
#include "hxlPOI.h"
#include "hxlProp.h"
#include "hxlStyle.h"
#include "hxlType.h"
#include "hxlValue.h"
#include "hxlWayPoint.h"
#include "support/Files.h"
#include "support/TestEnv.h"
#include "utList.h"
#include "zqGeoPoint.h"
#include "zqIntPoint.h"
#include "zqUserProject.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
std::wstring wide(const std::string& s)
{
    return plat::utf8ToWide(s);
}

struct SportMgrTest : ::testing::Test
{
    void SetUp() override
    {
        mgr = CSportProjMgr::getInstance();
        mgr->close();
        mgr->initLib(CString(wide(testenv::makeTempDir("program"))));
        CSportProjMgr::OpenHooks_S hooks;
        hooks.waitMs = 10;
        hooks.maxWaits = 3;
        mgr->setOpenHooks(hooks);
    }
    void TearDown() override
    {
        mgr->close();
        mgr->setOpenHooks({});
        setSportLapModelFactory(nullptr);
        getHxlLib().setImageCodec(nullptr);
    }

    // The working copy of the open index, flushed and written back over the saved project (the
    // library never writes it back itself), as a stored sport database would be.
    void saveIndex(const fs::path& root)
    {
        ASSERT_TRUE(getHxlLib().getDoc()->getDb()->flush());
        const fs::path working = plat::wideToUtf8(getHxlLib().getWorkingFolder().str());
        fs::copy_file(working / "obuser.poi", root / "db.v5" / "SportProjIndex" / "obuser.poi",
                      fs::copy_options::overwrite_existing);
    }
    fs::path workingPoi() const
    {
        return fs::path(plat::wideToUtf8(getHxlLib().getWorkingFolder().str())) / "obuser.poi";
    }

    std::vector<std::wstring> userNames() const
    {
        std::vector<std::wstring> names;
        for (CSportUser* u : mgr->users())
            names.push_back(u->getName().str());
        return names;
    }

    CSportProjMgr* mgr = nullptr;
    std::vector<std::pair<std::wstring, int>> progress;
    std::vector<std::wstring> messages;
    int quits = 0;

    // What open shows through the GUI services, in the fields above.
    struct CRecordingGui : testenv::FakeGuiServices
    {
        explicit CRecordingGui(SportMgrTest& test) : m_test(test) {}
        void progress(const CString& caption, int position) override
        {
            m_test.progress.emplace_back(caption.str(), position);
        }
        void postQuit() override { ++m_test.quits; }
        void messageBox(const CString& text, GuiMessageKind_E) override
        {
            m_test.messages.push_back(text.str());
        }
        SportMgrTest& m_test;
    };
    CRecordingGui gui{*this};
    testenv::CScopedGuiServices guiScope{gui};
};

void damage(const fs::path& file)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "this is not a database";
}
} // namespace

TEST_F(SportMgrTest, EmptyAndMissingRootsOpenEmptyAndBadFoldersFail)
{
    const fs::path root = testenv::makeTempDir("root");
    ASSERT_EQ(mgr->open(CString(wide(root.string()))), 0);
    EXPECT_TRUE(fs::is_regular_file(root / "db.v5" / "SportProjIndex" / "obuser.poi"));
    EXPECT_TRUE(fs::exists(root / "db.v5" / "single"));
    EXPECT_TRUE(mgr->users().empty());
    EXPECT_TRUE(mgr->getLapPoints().empty());
    EXPECT_EQ(mgr->getActiveUser(), nullptr);
    mgr->close();

    // A root that does not exist yet is made.
    const fs::path missing = root / "new";
    EXPECT_EQ(mgr->open(CString(wide(missing.string()))), 0);
    EXPECT_TRUE(fs::is_directory(missing / "db.v5"));
    mgr->close();

    EXPECT_EQ(mgr->open(CString()), CSportProjMgr::OPEN_BAD_FOLDER);
    std::ofstream(root / "plain.txt") << "x";
    EXPECT_EQ(mgr->open(CString(wide((root / "plain.txt").string()))), CSportProjMgr::OPEN_BAD_FOLDER);
}

// The image codec start-up hands to the library's init tiles an older index's pictures on open.
TEST_F(SportMgrTest, TheCodecHandedAtInitTilesAnOlderIndexsPictures)
{
    const fs::path root = testenv::makeTempDir("pictures");
    ASSERT_EQ(mgr->open(CString(wide(root.string()))), 0);
    mgr->close();
    const fs::path saved = root / "db.v5" / "SportProjIndex";
    fs::remove_all(saved / "imagegrid");
    fs::create_directories(saved / "image");
    testenv::writeFile((saved / "image" / "map.png").string(), "1000x700");

    fakecodec::FakeCodec codec;
    mgr->initLib(CString(wide(testenv::makeTempDir("program"))), &codec);
    ASSERT_EQ(mgr->open(CString(wide(root.string()))), 0);
    EXPECT_EQ(testenv::readAll((saved / "imagegrid" / "map.png" / "index").string()),
              "1\r\n22 2 240 1000 700");
    EXPECT_FALSE(fs::exists(saved / "image"));
}

TEST_F(SportMgrTest, OldDatabaseFolderIsCopiedAndKept)
{
    // A sport database with one user, moved to where an older program kept it.
    const fs::path first = testenv::makeTempDir("first");
    ASSERT_EQ(mgr->open(CString(wide(first.string()))), 0);
    ASSERT_TRUE(mgr->createUser(L"Ann", true));
    saveIndex(first);
    mgr->close();
    const fs::path root = testenv::makeTempDir("old");
    fs::rename(first / "db.v5", root / "db.v4");

    ASSERT_EQ(mgr->open(CString(wide(root.string()))), 0);
    EXPECT_TRUE(fs::is_directory(root / "db.v4"));
    EXPECT_EQ(userNames(), std::vector<std::wstring>{L"Ann"});
    ASSERT_TRUE(mgr->getActiveUser());
    mgr->close();

    // db.v5 present: nothing is copied, even with a db.v4 beside it.
    std::ofstream(root / "db.v4" / "later.txt") << "x";
    ASSERT_EQ(mgr->open(CString(wide(root.string()))), 0);
    EXPECT_FALSE(fs::exists(root / "db.v5" / "later.txt"));
    mgr->close();

    // The layout before versioning: the root's entries move into db.v5.
    const fs::path flat = testenv::makeTempDir("flat");
    fs::create_directories(flat / "TrackFile_1");
    std::ofstream(flat / "TrackFile_1" / "note.txt") << "n";
    ASSERT_EQ(mgr->open(CString(wide(flat.string()))), 0);
    EXPECT_TRUE(fs::exists(flat / "db.v5" / "TrackFile_1" / "note.txt"));
}

TEST_F(SportMgrTest, DamagedIndexIsRestoredFromTheNewestBackup)
{
    const fs::path root = testenv::makeTempDir("backup");
    ASSERT_EQ(mgr->open(CString(wide(root.string()))), 0);
    const fs::path saved = root / "db.v5" / "SportProjIndex";
    // One database per backup name, each with a user named after it.
    CSportUser* user = nullptr;
    for (const char* name : {"obuser_20200101.poi", "obuser_20210101.poi", "obuser_bak.poi"})
    {
        if (user)
            mgr->removeUser(user);
        user = mgr->createUser(CString(wide(name)), false);
        ASSERT_TRUE(getHxlLib().getDoc()->getDb()->flush());
        fs::copy_file(workingPoi(), saved / name);
    }
    std::ofstream(saved / "obuser_20220101.poi"); // empty: skipped, but still the last name taken
    mgr->close();

    damage(saved / "obuser.poi");
    ASSERT_EQ(mgr->open(CString(wide(root.string()))), 0);
    EXPECT_EQ(userNames(), std::vector<std::wstring>{L"obuser_20210101.poi"});
    mgr->close();

    damage(saved / "obuser.poi");
    damage(saved / "obuser_20210101.poi");
    ASSERT_EQ(mgr->open(CString(wide(root.string()))), 0);
    EXPECT_EQ(userNames(), std::vector<std::wstring>{L"obuser_20200101.poi"});
    mgr->close();

    // Only the _bak copy is left intact: it is never used.
    damage(saved / "obuser.poi");
    damage(saved / "obuser_20200101.poi");
    EXPECT_EQ(mgr->open(CString(wide(root.string()))), CSportProjMgr::OPEN_NO_DB);
    EXPECT_EQ(messages, std::vector<std::wstring>{L"Can not open DB"});
    EXPECT_TRUE(mgr->users().empty());
}

TEST_F(SportMgrTest, TracksBelowTheCurrentVersionAreRecomputedOnOpen)
{
    static int n = 0;
    const fs::path root = testenv::makeTempDir("upgrade");
    ASSERT_EQ(mgr->open(CString(wide(root.string()))), 0);
    CSportUser* rider = mgr->createUser(L"Rider", true);
    ASSERT_TRUE(rider);
    hxlDoc_C* index = getHxlLib().getDoc();
    for (const char* version : {"0.107", "0.108"})
    {
        const std::string name = "Upgrade_" + std::to_string(++n);
        // The track's own database with a few points.
        {
            fs::create_directories(root / "db.v5" / name);
            zqUserProject_C project;
            hxlDoc_C* doc = project.create(wide((root / "db.v5" / name).string() + "/").c_str(), 0);
            ASSERT_TRUE(doc);
            hxlType_C* type = hxlType_C::Create(doc, L"Route", L"", nullptr, nullptr, 11, true);
            hxlLine_C* line = hxlCreateLine(doc, wide(name).c_str(), type, nullptr, nullptr);
            for (int i = 0; i < 20; ++i)
                ASSERT_TRUE(hxlInsertWayPointWithGps(doc, line, zqIntPoint_C(0, 0),
                                                     zqGeoPoint_C(8 + i * 1e-4, 47 + i * 1e-4, 400), nullptr,
                                                     nullptr, false, 0, 0, hxlWayPointValues_S{}, 30000000u,
                                                     1000u + i * 10000000u, 40, 0, 0, 0));
            ASSERT_TRUE(doc->getDb()->flush());
        }
        hxlLine_C* stored = hxlCreateLine(index, wide(name).c_str(), getTrackType(), nullptr, nullptr);
        CString id;
        id.Format(L"%d", rider->getPOIId());
        hxlCreateValue(index, id.GetString(), stored, getTrackField(L"FieldUserID"));
        hxlCreateValue(index, wide(name).c_str(), stored, getTrackField(L"FieldTrackFile"));
        hxlCreateValue(index, wide(version).c_str(), stored, getTrackField(L"DBVersion"));
    }
    // A deleted track's line is never loaded.
    hxlLine_C* deleted = hxlCreateLine(index, L"___Deleted_Track___", getTrackType(), nullptr, nullptr);
    CString id;
    id.Format(L"%d", rider->getPOIId());
    hxlCreateValue(index, id.GetString(), deleted, getTrackField(L"FieldUserID"));
    saveIndex(root);
    mgr->close();
    progress.clear();

    ASSERT_EQ(mgr->open(CString(wide(root.string()))), 0);
    ASSERT_EQ(mgr->users().size(), 1u);
    CSportUser* loaded = mgr->users().front();
    EXPECT_EQ(mgr->getActiveUser(), loaded);
    ASSERT_EQ(loaded->tracks().size(), 2u);
    std::map<std::wstring, CSportTrack*> byVersion;
    for (CSportTrack* t : loaded->tracks())
    {
        EXPECT_EQ(t->getOwner(), loaded);
        byVersion[t->getFieldText(L"FieldTotalDistance").IsEmpty() ? L"kept" : L"upgraded"] = t;
    }
    ASSERT_EQ(byVersion.size(), 2u);
    EXPECT_EQ(byVersion[L"upgraded"]->getFieldText(L"DBVersion"), L"0.108000");
    EXPECT_EQ(byVersion[L"kept"]->getFieldText(L"DBVersion"), L"0.108");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front().first, L"Updating DB");
    EXPECT_EQ(progress.back().second, -1);
}

// The store hands a removed user's point id to the next user made. That user starts with no
// profile, style, properties or tracks of the removed one, and so does the reopened store; the
// removed user's tracks stay, belonging to nobody.
TEST_F(SportMgrTest, UserTakingARemovedUsersIdInheritsNothing)
{
    const fs::path root = testenv::makeTempDir("heir");
    ASSERT_EQ(mgr->open(CString(wide(root.string()))), 0);
    CSportUser* ann = mgr->createUser(L"Ann", true);
    ASSERT_TRUE(ann);
    hxlDoc_C* index = getHxlLib().getDoc();
    hxlLine_C* stored = hxlCreateLine(index, L"AnnsRide", getTrackType(), nullptr, nullptr);
    CString id;
    id.Format(L"%d", ann->getPOIId());
    hxlCreateValue(index, id.GetString(), stored, getTrackField(L"FieldUserID"));
    saveIndex(root);
    mgr->close();

    ASSERT_EQ(mgr->open(CString(wide(root.string()))), 0);
    ASSERT_EQ(mgr->users().size(), 1u);
    ann = mgr->users().front();
    ASSERT_EQ(ann->tracks().size(), 1u);
    CSportTrack* ride = ann->tracks().front();
    ann->setWeight(70);
    ann->setDeviceName(L"LT-1");
    index = getHxlLib().getDoc();
    hxlDb_C* db = index->getDb();
    hxlGetOwnStyle(index, ann->getPOI())->setIconName(L"ann.png");
    ASSERT_TRUE(db->createPropInt(HXL_PROPINT, ann->getPOI(), L"t1", 7, 0));
    const int annId = ann->getPOIId();

    EXPECT_EQ(mgr->removeUser(ann), 0);
    EXPECT_EQ(ride->getUserId(), 0);
    CSportUser* bob = mgr->createUser(L"Bob", true);
    ASSERT_TRUE(bob);
    ASSERT_EQ(bob->getPOIId(), annId);
    auto expectFresh = [&](CSportUser* user) {
        EXPECT_EQ(user->getName(), L"Bob");
        EXPECT_EQ(user->getWeight(), 0);
        EXPECT_EQ(user->getDeviceName(), L"");
        EXPECT_TRUE(user->tracks().empty());
        EXPECT_EQ(hxlFindStyle(user->getPOI()), nullptr);
        EXPECT_EQ(getHxlLib().getDoc()->getDb()->findPropertyByScan(HXL_PROPINT, user->getPOI(), L"t1"),
                  nullptr);
    };
    expectFresh(bob);
    saveIndex(root);
    mgr->close();

    ASSERT_EQ(mgr->open(CString(wide(root.string()))), 0);
    ASSERT_EQ(userNames(), std::vector<std::wstring>{L"Bob"});
    expectFresh(mgr->users().front());
    utList_C lines;
    int tracks = 0;
    getHxlLib().getDoc()->listLines(lines, nullptr, true);
    for (utListNode_S* pos = lines.headPosition(); pos;)
    {
        auto* line = static_cast<hxlLine_C*>(lines.getNext(pos));
        // A reopen in the same run may give the track a unique name after its own earlier self.
        tracks += line->getName() && std::wstring(line->getName()).rfind(L"AnnsRide", 0) == 0;
    }
    EXPECT_EQ(tracks, 1);
}

TEST_F(SportMgrTest, DragTypesCompareOnTruncatedTenThousandths)
{
    CSportProjMgr::DragType t;
    t.kind = 0;
    t.start = 402.25;
    t.end = 0;
    mgr->addDragType(t);
    CSportProjMgr::DragType far;
    far.kind = 1;
    far.first = 1;
    far.start = 300000;
    far.end = 10;
    mgr->addDragType(far);
    int index = -1;
    EXPECT_TRUE(mgr->findDragType(0, 402.25, 0, &index));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(mgr->findDragType(0, 402.25003, 0, nullptr));
    EXPECT_FALSE(mgr->findDragType(0, 402.2499, 0, nullptr));
    EXPECT_FALSE(mgr->findDragType(1, 402.25, 0, nullptr));
    index = 7;
    EXPECT_FALSE(mgr->findDragType(0, 1, 1, &index));
    EXPECT_EQ(index, 7);
    // Both outside the 32-bit range once scaled: they compare equal.
    EXPECT_TRUE(mgr->findDragType(1, -1000000, 10, &index));
    EXPECT_EQ(index, 1);

    CSportProjMgr::DragType parsed;
    ASSERT_TRUE(CSportProjMgr::parseDragType(L"1 60.000000 0.000000 1", parsed));
    EXPECT_NEAR(parsed.start, 96.56064, 1e-9);
    ASSERT_TRUE(CSportProjMgr::parseDragType(L"0 402.250000 0.000000 0", parsed));
    EXPECT_NEAR(parsed.start, 0.40225, 1e-9);
    EXPECT_FALSE(mgr->hasDragType(parsed));
}

// A lock file that cannot be made (a full disk, a folder that may not be written: here its name
// leads into a folder that is not there) is held by nobody; the open goes on at once instead of
// waiting a minute and quitting without a word.
TEST_F(SportMgrTest, ALockFileThatCannotBeMadeIsNotWaitedFor)
{
    const fs::path root = testenv::makeTempDir("unlockable");
    fs::create_directories(root / "db.v5");
    fs::create_symlink(root / "gone" / "single", root / "db.v5" / "single");

    EXPECT_EQ(mgr->open(CString(wide(root.string()))), 0);
    EXPECT_TRUE(mgr->isOpen());
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(progress.empty());
    EXPECT_TRUE(messages.empty());
}

// The process's own hold on the folder is never taken for another program's: an open whose
// database cannot be made (here its folder's name is taken by a file) lets the folder go, and
// the next open in the same process (the start opens the workspace again once a first open
// failed) neither waits for itself nor quits.
TEST_F(SportMgrTest, AnOpenAfterAFailedOneDoesNotWaitForItsOwnLock)
{
    const fs::path root = testenv::makeTempDir("own-lock");
    fs::create_directories(root / "db.v5");
    testenv::writeFile((root / "db.v5" / "SportProjIndex").string(), "not a folder");

    EXPECT_EQ(mgr->open(CString(wide(root.string()))), CSportProjMgr::OPEN_NO_DB);
    EXPECT_EQ(mgr->open(CString(wide(root.string()))), CSportProjMgr::OPEN_NO_DB);
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(progress.empty()) << "waited for its own lock";

    // Once the folder can hold the database, the same process opens it, twice over.
    fs::remove(root / "db.v5" / "SportProjIndex");
    EXPECT_EQ(mgr->open(CString(wide(root.string()))), 0);
    EXPECT_EQ(mgr->open(CString(wide(root.string()))), 0);
    EXPECT_TRUE(mgr->isOpen());
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(progress.empty()) << "waited for its own lock";
}

TEST_F(SportMgrTest, SecondProcessWaitsForTheLockAndGivesUp)
{
    const fs::path root = testenv::makeTempDir("locked");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        ::close(fds[0]);
        const int rc = CSportProjMgr::getInstance()->open(CString(wide(root.string())));
        (void)!write(fds[1], &rc, sizeof rc);
        for (;;)
            pause();
    }
    ::close(fds[1]);
    int childRc = -1;
    ASSERT_EQ(read(fds[0], &childRc, sizeof childRc), static_cast<ssize_t>(sizeof childRc));
    ::close(fds[0]);
    EXPECT_EQ(childRc, 0);

    EXPECT_EQ(mgr->open(CString(wide(root.string()))), CSportProjMgr::OPEN_LOCKED);
    EXPECT_EQ(quits, 1);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front().first, L"Waiting for DB synchronization");
    EXPECT_EQ(progress.back().second, -1);
    EXPECT_FALSE(mgr->isOpen());

    // Once the other process has ended the lock is free again.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(mgr->open(CString(wide(root.string()))), 0);
}
