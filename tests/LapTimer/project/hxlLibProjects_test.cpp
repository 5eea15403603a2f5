/*
 * Follows projects through a library instance: creating, opening, changing and closing them in
 * temporary folders. A saved project stays in the projects folder, while the instance works on a
 * copy in its own area under ActiveProject and deletes that copy on closing. Instances share
 * ActiveProject, so each area has a lock file beside it that tells a running instance from an
 * ended one. An instance needs init() and setProjectsFolder() before it creates or opens a
 * project. Stored rows are read straight from the database files, which needs a flush() first
 * while the project is open.
 */
#include "hxlLib.h"

#include "ProjectIconMgr.h"
#include "SystemPoolIconMgr.h"
#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlImageCodec.h"
#include "hxlNotifyRegistry.h"
#include "hxlType.h"
#include "hxlValueDef.h"
#include "zqUserProject.h"

#include "LapTimer/project/FakeImageCodec.h"
#include "LapTimer/project/SqlRows.h"
#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/TestEnv.h"
#include "support/WriteLock.h"
#include "utList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
CString wide(const std::string& s)
{
    return CString(plat::utf8ToWide(s));
}

std::string narrow(const CString& s)
{
    return plat::wideToUtf8(s.str());
}

// m_area is the ActiveProject folder that instances share, and m_active is the part of it that
// belongs to m_lib. Tests that need an instance to end midway create one of their own.
class hxlLibProjects : public testing::Test
{
protected:
    void SetUp() override
    {
        m_program = testenv::makeTempDir("program");
        m_projects = testenv::makeTempDir("db.v5");
        m_lib.init(wide(m_program));
        m_lib.setProjectsFolder(wide(m_projects));
        // Read after init(), which gives the instance its area.
        m_area = narrow(m_lib.getDataFolder()) + "/ActiveProject";
        m_active = narrow(m_lib.getActiveProjectFolder());
    }

    // Sorted, because a directory iterator promises no order and the tests compare whole lists.
    std::vector<std::string> activeFolders() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_active))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string m_program, m_projects, m_area, m_active;
    hxlLib_C m_lib;
};

// Collects what the notification callback receives; senders and codes at the same index belong to
// one call.
struct Heard_S
{
    std::vector<int> senders;
    std::vector<unsigned> codes;
};

// The registry hands back the pointer given at subscription, so the Heard_S behind it has to live
// until unsubscribe().
int hear(int sender, unsigned code, void*, void* user)
{
    auto* heard = static_cast<Heard_S*>(user);
    heard->senders.push_back(sender);
    heard->codes.push_back(code);
    return 0;
}

TEST_F(hxlLibProjects, InitEmptiesActiveProjectOfEndedRunsAndSetsThePool)
{
    // What ended runs left: folders of the older layout and an area whose lock nobody holds.
    fs::create_directories(m_area + "/Old/icon");
    testenv::writeFile(m_area + "/Old/obuser.poi", "db");
    fs::create_directories(m_area + "/Other");
    fs::create_directories(m_area + "/99999999-1/P");
    testenv::writeFile(m_area + "/99999999-1.lock", "");
    // A second instance in the same process: its init() must recognise the fixture's area as in
    // use even though both belong to one process.
    hxlLib_C lib;
    lib.init(wide(m_program));
    const std::string own = narrow(lib.getActiveProjectFolder());
    EXPECT_EQ(fs::path(own).parent_path(), fs::path(m_area));
    EXPECT_NE(own, m_active);
    for (const char* gone : {"Old", "Other", "99999999-1", "99999999-1.lock"})
        EXPECT_FALSE(fs::exists(m_area + "/" + gone)) << gone;
    // The fixture's library still runs: its area stays.
    for (const std::string& kept : {m_active, m_active + ".lock", own, own + ".lock"})
        EXPECT_TRUE(fs::exists(kept)) << kept;
    EXPECT_EQ(lib.getProgramFolder(), wide(m_program));
    // init() also points the shared icon pool at the program's icon folder, written with a closing
    // slash.
    EXPECT_EQ(getSystemPoolIconMgr().getFolder(), wide(m_program + "/icon/"));
}

TEST_F(hxlLibProjects, ASecondInstanceLeavesTheFirstOnesWorkingCopyAlone)
{
    int error = -1;
    ASSERT_TRUE(m_lib.createProject(L"Shared", &error));
    const std::string working = narrow(m_lib.getWorkingFolder());
    // Held by pointer so that the test can end this instance while the fixture's keeps running.
    auto second = std::make_unique<hxlLib_C>();
    second->init(wide(m_program));
    second->setProjectsFolder(wide(m_projects));
    // The second init() has just cleared leftovers from the shared folder; the first instance's
    // open copy must have survived that.
    EXPECT_TRUE(fs::is_regular_file(working + "/obuser.poi"));

    // Both work on the same project, each in a copy of its own.
    ASSERT_TRUE(second->OpenProject(L"Shared", &error));
    const std::string secondArea = narrow(second->getActiveProjectFolder());
    EXPECT_EQ(second->getWorkingFolder(), wide(secondArea + "/Shared"));
    // Added once both instances have the project open, so finding it below shows that the first
    // copy still accepts and stores changes.
    ASSERT_TRUE(m_lib.findOrCreateType(hxlLib_C::kindPOI, L"Still here"));
    // The query opens the file separately and sees only what has been written to it.
    m_lib.getDoc()->getDb()->flush();
    EXPECT_EQ(sqlrows::query(working + "/obuser.poi", "SELECT fName FROM TypeD WHERE fName = 'Still here';"),
              (sqlrows::Rows{{"Still here"}}));

    // An instance that ends takes its area with it; the other's stays.
    second.reset();
    EXPECT_FALSE(fs::exists(secondArea));
    EXPECT_FALSE(fs::exists(secondArea + ".lock"));
    EXPECT_TRUE(fs::is_regular_file(working + "/obuser.poi"));
}

TEST_F(hxlLibProjects, CreateMakesTheProjectAndOpensAWorkingCopyWithTheDefaultTypes)
{
    int error = -1;
    hxlDoc_C* doc = m_lib.createProject(L"SportProjIndex", &error);
    ASSERT_TRUE(doc);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(m_lib.getDoc(), doc);
    EXPECT_TRUE(m_lib.IsProjectExist(L"SportProjIndex"));
    // Project names are compared with their case, whatever the file system does.
    EXPECT_FALSE(m_lib.IsProjectExist(L"sportprojindex"));

    const std::string saved = m_projects + "/SportProjIndex";
    // The saved project is complete as soon as createProject() returns, before anything is closed.
    for (const char* f : {"obuser.obx", "obuser.poi"})
        EXPECT_TRUE(fs::is_regular_file(saved + "/" + f)) << f;
    for (const char* f : {"imagegrid", "icon", "attachfile"})
        EXPECT_TRUE(fs::is_directory(saved + "/" + f)) << f;
    EXPECT_EQ(m_lib.getProjectName(), L"SportProjIndex");
    EXPECT_EQ(m_lib.getWorkingFolder(), wide(m_active + "/SportProjIndex"));
    // Tiles are read from the saved project, whereas attachments belong to the working copy. Both
    // paths end with a slash.
    EXPECT_EQ(m_lib.getSavedImageGrid(), wide(saved + "/imagegrid/"));
    EXPECT_EQ(m_lib.getWorkingAttachments(), wide(m_active + "/SportProjIndex/attachfile/"));
    EXPECT_EQ(getProjectIconMgr().getSavedIconFolder(), wide(saved + "/icon/"));

    // The default types live in the working copy only.
    utList_C types;
    ASSERT_EQ(hxlListTypes(doc, types, nullptr), 2);
    // Comparing pointers shows that the default type was found and no second one of that name was
    // made.
    EXPECT_EQ(m_lib.findOrCreateType(hxlLib_C::kindPOI, L"Place Mark"), types.headPosition()->item);
    EXPECT_EQ(m_lib.findOrCreateType(hxlLib_C::kindLine, L"Route"), types.tailPosition()->item);
    auto* route = static_cast<hxlType_C*>(types.tailPosition()->item);
    EXPECT_STREQ(route->m_pIcon, L"DefaultRouteIcon");
    EXPECT_EQ(route->m_nUserFlag & 0x80, 0x80);
    m_lib.getDoc()->getDb()->flush();
    // The flags are 0x80 + 9 = 137 and 0x80 + 11 = 139, so both types carry the bit checked above.
    // The point type uses its own name as its icon, the route type a separate one.
    EXPECT_EQ(
        sqlrows::query(m_active + "/SportProjIndex/obuser.poi", "SELECT fName, fIcon, fUserFlag FROM TypeD;"),
        (sqlrows::Rows{{"Place Mark", "Place Mark", "137"}, {"Route", "DefaultRouteIcon", "139"}}));
    EXPECT_TRUE(sqlrows::query(saved + "/obuser.poi", "SELECT fName FROM TypeD;").empty());
}

TEST_F(hxlLibProjects, AnExistingNameGivesSixteenAndTheOpenProjectStays)
{
    int error = -1;
    hxlDoc_C* doc = m_lib.createProject(L"A", &error);
    ASSERT_TRUE(doc);
    // A bare folder without project files is enough for the name to count as taken.
    fs::create_directories(m_projects + "/B");
    EXPECT_EQ(m_lib.createProject(L"B", &error), nullptr);
    EXPECT_EQ(error, hxlLib_C::errExists);
    // The name is refused before the open project is closed, so a failed creation costs the user
    // nothing.
    EXPECT_EQ(m_lib.getDoc(), doc);
    EXPECT_EQ(m_lib.getProjectName(), L"A");

    // Names that would lead out of the projects folder make nothing.
    for (const wchar_t* name : {L"../Escaped", L"x/y", L"..", L""})
    {
        // The same bad name gives a different error from each call: errFolder when creating and
        // errOpen when opening.
        EXPECT_EQ(m_lib.createProject(name, &error), nullptr) << name;
        EXPECT_EQ(error, hxlLib_C::errFolder) << name;
        EXPECT_EQ(m_lib.OpenProject(name, &error), nullptr) << name;
        EXPECT_EQ(error, hxlLib_C::errOpen) << name;
    }
    // "../Escaped" would have landed beside the projects folder, so that is where to look for it.
    EXPECT_FALSE(fs::exists(fs::path(m_projects).parent_path() / "Escaped"));
}

TEST_F(hxlLibProjects, OpeningTakesTheNextFreeWorkingNameAndClosingDeletesTheCopy)
{
    int error = -1;
    ASSERT_TRUE(m_lib.createProject(L"N", &error));
    // createProject() leaves the project open, and its working copy has to go before the names
    // below can be occupied.
    ASSERT_EQ(m_lib.CloseActiveProject(false), 0);
    // With N and N2 taken the copy becomes N3: the plain name is tried first, then numbers from 2
    // on. The project's own name stays N.
    fs::create_directories(m_active + "/N");
    fs::create_directories(m_active + "/N2");

    Heard_S heard;
    // Subscribed after the first close, so that the list starts empty and holds just what the
    // calls below send.
    const int id = getToolNotifyRegistry().subscribe(hear, &heard);
    zqUserProject_C* project = m_lib.OpenProject(L"N", &error);
    ASSERT_TRUE(project);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(project->getDoc(), m_lib.getDoc());
    EXPECT_EQ(m_lib.getProjectName(), L"N");
    EXPECT_EQ(m_lib.getWorkingFolder(), wide(m_active + "/N3"));
    EXPECT_TRUE(fs::is_regular_file(m_active + "/N3/obuser.poi"));
    EXPECT_TRUE(heard.codes.empty()); // nothing was open

    EXPECT_EQ(m_lib.CloseActiveProject(true), 0);
    EXPECT_EQ(heard.codes, std::vector<unsigned>{NOTIFY_TOOL_PROJECT_CLOSING});
    EXPECT_EQ(heard.senders, std::vector<int>{0});
    EXPECT_FALSE(fs::exists(m_active + "/N3"));
    EXPECT_EQ(m_lib.getDoc(), nullptr);
    EXPECT_EQ(m_lib.getProjectName(), L"");
    // Closing removes the instance's own copy and leaves the two folders it did not make.
    EXPECT_EQ(activeFolders(), (std::vector<std::string>{"N", "N2"}));

    // With nothing open, closing still succeeds but sends no further notification: the count stays
    // at 1.
    EXPECT_EQ(m_lib.CloseActiveProject(true), 0);
    EXPECT_EQ(heard.codes.size(), 1u);
    // The registry outlives this test while heard is a local variable, so the subscription must
    // end here.
    getToolNotifyRegistry().unsubscribe(id);

    // The saved project is never written: what the copy changed is gone with it.
    ASSERT_TRUE(m_lib.OpenProject(L"N", &error));
    ASSERT_TRUE(m_lib.findOrCreateType(hxlLib_C::kindPOI, L"Only in the copy"));
    // Puts the change into the copy's file, so the empty result below cannot be due to a change
    // that was never written.
    m_lib.getDoc()->getDb()->flush();
    m_lib.CloseActiveProject(false);
    EXPECT_TRUE(sqlrows::query(m_projects + "/N/obuser.poi", "SELECT fName FROM TypeD;").empty());
}

// Makes the file undeletable (or, with lock false, deletable again).
bool lockFile(const std::string& file, bool lock)
{
    // On POSIX systems the right to delete a file comes from its folder, so the folder is passed
    // along with the file.
    return testenv::lockAgainstWrites(file, lock, fs::path(file).parent_path().string());
}

TEST_F(hxlLibProjects, AWorkingCopyThatCannotBeDeletedGivesFiveAndStays)
{
    // A separate instance, because the test has to destroy it to see its area go.
    auto lib = std::make_unique<hxlLib_C>();
    lib->init(wide(m_program));
    lib->setProjectsFolder(wide(m_projects));
    int error = -1;
    ASSERT_TRUE(lib->createProject(L"Stuck", &error));
    // Kept as a string, since the instance can no longer be asked for it after the reset.
    const std::string area = narrow(lib->getActiveProjectFolder());
    const std::string file = area + "/Stuck/obuser.obx";
    if (!lockFile(file, true))
        GTEST_SKIP() << "no way to make a file undeletable here";
    // The project counts as closed even though its copy could not be removed: the result is 5, yet
    // no document is open.
    EXPECT_EQ(lib->CloseActiveProject(false), 5);
    EXPECT_EQ(lib->getDoc(), nullptr);
    EXPECT_TRUE(fs::exists(file));
    // Has to be unlocked before the instance ends, or the area could not be deleted either.
    ASSERT_TRUE(lockFile(file, false));
    // It goes with its instance's area at the latest.
    lib.reset();
    EXPECT_FALSE(fs::exists(area));
}

TEST_F(hxlLibProjects, OpeningAMissingProjectFailsWithFifteenAndLeavesNoCopy)
{
    int error = -1;
    EXPECT_EQ(m_lib.OpenProject(L"Nothing", &error), nullptr);
    EXPECT_EQ(error, hxlLib_C::errOpen);
    EXPECT_EQ(m_lib.getDoc(), nullptr);
    // A failed opening must not leave a working folder behind, as it would take up the name for
    // the next attempt.
    EXPECT_TRUE(activeFolders().empty());
    EXPECT_EQ(m_lib.CloseActiveProject(true), 0);
}

TEST_F(hxlLibProjects, TypesAndFieldsAreFoundByExactNameOrMade)
{
    EXPECT_EQ(m_lib.findOrCreateType(9, L"TypeUser"), nullptr); // no project open
    int error = -1;
    ASSERT_TRUE(m_lib.createProject(L"P", &error));
    hxlType_C* user = m_lib.findOrCreateType(9, L"TypeUser");
    ASSERT_TRUE(user);
    // The second call returns the very same object, so callers can ask repeatedly without creating
    // duplicates.
    EXPECT_EQ(m_lib.findOrCreateType(9, L"TypeUser"), user);
    // Case matters in the name, and the kind is part of the key: the same name under 11 is another
    // type.
    EXPECT_NE(m_lib.findOrCreateType(9, L"typeuser"), user);
    EXPECT_NE(m_lib.findOrCreateType(11, L"TypeUser"), user);
    // A type made this way takes its own name as its icon.
    EXPECT_STREQ(user->m_pIcon, L"TypeUser");

    hxlValueDef_C* name = m_lib.findOrCreateField(user, L"FieldName", 1, 0);
    ASSERT_TRUE(name);
    EXPECT_EQ(m_lib.findOrCreateField(user, L"FieldName", 1, 0), name);
    // The third argument belongs to the key as well: the same name with 2 instead of 1 gives a new
    // field.
    hxlValueDef_C* number = m_lib.findOrCreateField(user, L"FieldName", 2, 0);
    EXPECT_NE(number, name);
    hxlValueDef_C* other = m_lib.findOrCreateField(user, L"FieldOther", 1, 0);
    EXPECT_NE(other, name);
    // Fields are linked backwards by id in the order they were made: name, number, other. The
    // third therefore points to the second.
    EXPECT_EQ(other->m_nPrevId, number->getId()); // appended to the type's chain
    EXPECT_EQ(m_lib.findOrCreateField(nullptr, L"FieldName", 1, 0), nullptr);
}

TEST_F(hxlLibProjects, AnOldLayoutProjectHasItsPicturesTiledOnOpen)
{
    int error = -1;
    ASSERT_TRUE(m_lib.createProject(L"Old", &error));
    // Closed first, so that the saved folder can be turned into the older layout, with image in
    // place of imagegrid.
    m_lib.CloseActiveProject(false);
    const std::string saved = m_projects + "/Old";
    fs::remove_all(saved + "/imagegrid");
    fs::create_directories(saved + "/image");
    testenv::writeFile(saved + "/image/map.png", "1000x700");

    // Without a codec nothing is tiled and the pictures stay.
    ASSERT_TRUE(m_lib.OpenProject(L"Old", &error));
    // The pictures are the sole source for the tiles, so they must stay until tiling has
    // succeeded.
    EXPECT_TRUE(fs::exists(saved + "/image/map.png"));
    m_lib.CloseActiveProject(false);

    // Clears whatever the opening without a codec left there, so that the next one meets the old
    // layout again.
    fs::remove_all(saved + "/imagegrid");
    fakecodec::FakeCodec codec;
    m_lib.setImageCodec(&codec);
    ASSERT_TRUE(m_lib.OpenProject(L"Old", &error));
    EXPECT_EQ(testenv::readAll(saved + "/imagegrid/map.png/index"), "1\r\n22 2 240 1000 700");
    // Once its pictures are tiled the old folder is deleted; the saved project then has the new
    // layout.
    EXPECT_FALSE(fs::exists(saved + "/image"));
    EXPECT_TRUE(fs::is_directory(m_active + "/Old/imagegrid"));
}

TEST_F(hxlLibProjects, APictureThatCannotBeTiledKeepsTheOldFolder)
{
    int error = -1;
    ASSERT_TRUE(m_lib.createProject(L"Old", &error));
    m_lib.CloseActiveProject(false);
    const std::string saved = m_projects + "/Old";
    fs::remove_all(saved + "/imagegrid");
    fs::create_directories(saved + "/image");
    testenv::writeFile(saved + "/image/map.png", "1000x700");
    // One good and one unreadable picture: the first shows that tiling ran, the second makes it
    // fail as a whole.
    testenv::writeFile(saved + "/image/chart.wmf", "unreadable");
    fakecodec::FakeCodec codec;
    m_lib.setImageCodec(&codec);
    ASSERT_TRUE(m_lib.OpenProject(L"Old", &error));
    // The failure does not stop the project from opening, and the tiles that could be made are
    // kept. The image folder stays, so the picture without tiles is not lost.
    EXPECT_TRUE(fs::exists(saved + "/imagegrid/map.png/thumbnail.jpg"));
    EXPECT_TRUE(fs::exists(saved + "/image/chart.wmf"));
}
} // namespace
