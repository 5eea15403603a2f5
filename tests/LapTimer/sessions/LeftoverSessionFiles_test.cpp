#include "LeftoverSessionFiles.h"

#include "LocalTrackDb.h"
#include "RegistrySetting.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "SportProjMgr.h"
#include "StartupRecovery.h"

#include "Platform/Utf.h"
#include "Platform/registry/Registry.h"
#include "support/Files.h"
#include "support/FolderNames.h"
#include "support/FrameStores.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}

class LeftoverSessionFilesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        plat::reg::setStoreFile(testenv::makeTempDir("reg") + "/registry.db");
        m_root = testenv::makeTempDir("leftover");
        testenv::rerootFrameStores(m_root + "/ws", m_root + "/data");
        m_sessions = m_root + "/ws/sessions";
    }
    void TearDown() override { CSportProjMgr::getInstance()->close(); }

    CSessListDb& store() { return *CSessListDb::getInstance(); }

    // A listed session with its point file and its analysis file.
    int addSession()
    {
        SessList_S row;
        row.raceType = 1;
        row.nHz = 10;
        row.startTime = 1700000000 + static_cast<int>(++m_nAdded);
        const int id = store().insertSession(row);
        EXPECT_GT(id, 0);
        writeSessionFiles(id);
        return id;
    }
    void writeSessionFiles(int id)
    {
        testenv::writeFile(m_sessions + "/sess_" + std::to_string(id) + ".db", "points of " + std::to_string(id));
        testenv::writeFile(m_sessions + "/sana_" + std::to_string(id) + ".db", "laps of " + std::to_string(id));
    }

    // What "Remove sessions" stopped after its first step leaves: the row deleted and committed,
    // its files still there.
    void deleteRowOnly(int id)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((m_sessions + "/sessionList.db").c_str(), &db), SQLITE_OK);
        const std::string sql = "DELETE FROM SessList WHERE id=" + std::to_string(id);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    // The next start's initialisation pass, as the frame runs it.
    void nextStart()
    {
        store().initPath();
        CStartupRecovery(store(), CLocalTrackDb::getInstance(), wide(m_root + "/data")).run();
    }

    std::string m_root;
    std::string m_sessions;
    int m_nAdded = 0;
};

// A removal stopped between the row and its files: the next start removes the removed sessions'
// files, journals and comparison analyses, and nothing else: not the listed sessions' files, not a
// name of another pattern, not a sub-folder, not a link (nor what it points to), not an id the
// list never gave out.
TEST_F(LeftoverSessionFilesTest, TheNextStartRemovesWhatARemovalLeftAndNothingElse)
{
    const int kept = addSession();
    const int removed = addSession();
    const int alsoRemoved = addSession();
    deleteRowOnly(removed);
    deleteRowOnly(alsoRemoved);
    const std::string r = std::to_string(removed);
    const std::string k = std::to_string(kept);
    testenv::writeFile(m_sessions + "/sess_" + r + ".db-journal", "journal");
    testenv::writeFile(m_sessions + "/sana_" + k + "_" + r + ".db", "kept compared with removed");
    testenv::writeFile(m_sessions + "/upload_sana_" + r + ".db", "upload copy");

    // Strangers: other patterns, an id never given out, a folder, links in and out of the folder.
    const std::string outside = testenv::makeTempDir("outside") + "/sana_" + r + "_1.db";
    testenv::writeFile(outside, "a file of the user's elsewhere");
    const std::vector<std::string> strangers = {
        "sess_" + r + ".db.bak", "sess_0" + r + ".db", "sess_" + r + ".dbx", "Sess_" + r + ".db",
        "notes.txt",             "sess_99.db",         "sana_" + r + "_.db",
    };
    for (const std::string& name : strangers)
        testenv::writeFile(m_sessions + "/" + name, "the user's");
    fs::create_directory(m_sessions + "/sana_" + r + "_2.db");
    fs::create_symlink(outside, m_sessions + "/sana_" + r + "_1.db");
    fs::create_symlink("sess_" + k + ".db", m_sessions + "/sess_" + std::to_string(alsoRemoved) + ".db-wal");

    nextStart();

    std::vector<std::string> expected = strangers;
    for (const std::string& name : {"sess_" + k + ".db", "sana_" + k + ".db", "sana_" + r + "_2.db",
                                    "sana_" + r + "_1.db", "sess_" + std::to_string(alsoRemoved) + ".db-wal",
                                    std::string("sessionList.db")})
        expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(testenv::namesIn(m_sessions), expected);
    EXPECT_EQ(testenv::readAll(outside), "a file of the user's elsewhere");
    EXPECT_EQ(testenv::readAll(m_sessions + "/sess_" + k + ".db"), "points of " + k);
    EXPECT_EQ(store().countAllSessions(), 1);
}

// Files no row names that are not the sweep's: a session an import still marks is left to the
// import recovery, and a damaged list kept beside a new one keeps its sessions' files.
TEST_F(LeftoverSessionFilesTest, MarkedImportsAndAKeptListsFilesStay)
{
    SessList_S row;
    row.raceType = 1;
    row.startTime = 1700000100;
    const int marked = store().insertImportedSession(row, nullptr);
    ASSERT_GT(marked, 0);
    writeSessionFiles(marked);
    EXPECT_EQ(CLeftoverSessionFiles(store()).run(), 0);
    EXPECT_TRUE(fs::exists(m_sessions + "/sess_" + std::to_string(marked) + ".db"));

    // The list damaged and set aside: its sessions' files stay, a later removal's files go.
    const int old = addSession();
    std::string bytes = testenv::readAll(m_sessions + "/sessionList.db");
    bytes.replace(0, 64, std::string(64, '#'));
    testenv::writeFile(m_sessions + "/sessionList.db", bytes);
    store().initPath();
    ASSERT_TRUE(store().isDamaged());
    EXPECT_EQ(CLeftoverSessionFiles(store()).run(), 0) << "a list that cannot be read takes nothing";
    int err = 0;
    ASSERT_TRUE(store().startNewListBeside(store().damagedKeepPath(), &err)) << err;
    const int later = addSession();
    ASSERT_GT(later, old);
    deleteRowOnly(later);

    nextStart();
    for (int id : {marked, old})
        EXPECT_TRUE(fs::exists(m_sessions + "/sess_" + std::to_string(id) + ".db")) << id;
    EXPECT_FALSE(fs::exists(m_sessions + "/sess_" + std::to_string(later) + ".db"));
    EXPECT_FALSE(fs::exists(m_sessions + "/sana_" + std::to_string(later) + ".db"));
}

// The list lost (deleted, or gone with a bad copy) while its sessions' files stay: the list made
// anew gives ids above every one of them, so no new session writes into an old one's files, and
// the sweep leaves them to the user while a later removal's files still go.
TEST_F(LeftoverSessionFilesTest, AListMadeAnewBesideALostOnesFilesGivesIdsAboveThem)
{
    const int first = addSession();
    const int second = addSession();
    ASSERT_TRUE(fs::remove(m_sessions + "/sessionList.db"));

    nextStart();
    SessList_S row;
    row.raceType = 1;
    row.startTime = 1700000200;
    const int next = store().insertSession(row);
    EXPECT_GT(next, second) << "a new session took the id of a lost one's files";
    writeSessionFiles(next);
    deleteRowOnly(next);

    nextStart();
    for (int id : {first, second})
    {
        EXPECT_EQ(testenv::readAll(m_sessions + "/sess_" + std::to_string(id) + ".db"),
                  "points of " + std::to_string(id));
        EXPECT_EQ(testenv::readAll(m_sessions + "/sana_" + std::to_string(id) + ".db"),
                  "laps of " + std::to_string(id));
    }
    EXPECT_FALSE(fs::exists(m_sessions + "/sess_" + std::to_string(next) + ".db"));
    EXPECT_GT(store().insertSession(row), next);
}

TEST(LeftoverSessionFileNames, OnlyTheProgramsOwnPatternsNameSessions)
{
    const struct
    {
        const char* name;
        std::vector<int> ids;
    } cases[] = {
        {"sess_12.db", {12}},        {"sana_12.db", {12}},          {"sana_12_7.db", {12, 7}},
        {"upload_sana_3.db", {3}},   {"sess_12.db-journal", {12}},  {"sana_4.db-wal", {4}},
        {"sess_5.db-shm", {5}},      {"sess_012.db", {}},           {"sess_-1.db", {}},
        {"sess_+1.db", {}},          {"sess_1.db.bak", {}},         {"sess_1.db-journalx", {}},
        {"sess_.db", {}},            {"sana_1_.db", {}},            {"sana_1_2_3.db", {}},
        {"sess_99999999999.db", {}}, {"sessionList.db", {}},        {"sess_1.DB", {}},
        {"xsess_1.db", {}},          {"sess_1_2.db", {}},           {"upload_sess_1.db", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CLeftoverSessionFiles::sessionIdsOfName(c.name), c.ids) << c.name;
}
} // namespace
