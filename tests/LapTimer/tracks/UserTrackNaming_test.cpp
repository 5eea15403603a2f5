/*
 * Drives the naming of user tracks against a real local track database in a temporary folder made
 * anew for each test. A test puts rows into the store, asks for a name through a naming object
 * with a pinned clock, then checks the returned code, the caller's string and id, and what reached
 * the database and the gate-file folder. The store is a singleton, so SetUp has to point it at the
 * new folder before a test uses it.
 */
#include "UserTrackNaming.h"

#include "LocalTrackDb.h"
#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{
constexpr std::time_t kNow = 1765790000;

CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}

class UserTrackNamingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_data = testenv::makeTempDir("naming");
        tracks().rootAt(wide(m_data));
    }

    static CLocalTrackDb& tracks() { return CLocalTrackDb::getInstance(); }
    // The pinned clock lets a test compare a row's updateDate exactly. A new object is built for
    // each call, so what one accept() leaves for the next has to travel through the store.
    CUserTrackNaming naming() const { return CUserTrackNaming(tracks(), wide(m_data), [] { return kNow; }); }
    std::string bcns(int id) const { return m_data + "/maps/bcns/" + std::to_string(id) + ".bcns"; }

    void addUserTrack(const wchar_t* name)
    {
        LocalTrack_S track;
        track.trackType = TRACK_USER;
        track.fName = name;
        ASSERT_GT(tracks().addTrack(&track), 0);
    }

    // The store still answers queries but refuses every new row.
    void refuseInserts()
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((m_data + "/maps/local_tracks.db").c_str(), &db), SQLITE_OK);
        // An aborting BEFORE INSERT trigger fails the insert and leaves SELECT alone. It is kept
        // in the database file, so it binds the singleton's own connection too; rows the test
        // needs must be added before it.
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TRIGGER refuse BEFORE INSERT ON LocalTracks "
                               "BEGIN SELECT RAISE(ABORT, 'read only'); END;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }

    std::string m_data;
};
}

TEST_F(UserTrackNamingTest, NamingModeAnswers)
{
    addUserTrack(L"*Taken");
    struct Case
    {
        const wchar_t* typed;
        UserTrackName_E result;
        const wchar_t* name; // what the caller's string holds afterwards
    };
    // An accepted name is a star plus the typed text, untrimmed and with a typed star kept, so
    // "*x" becomes "**x". "Taken" collides because its stored form "*Taken" is already a row.
    const Case cases[] = {
        {L"", UserTrackName_E::empty, L"before"},
        {L"x", UserTrackName_E::accepted, L"*x"},
        {L"*x", UserTrackName_E::accepted, L"**x"},
        {L" x ", UserTrackName_E::accepted, L"* x "},
        {L"taken", UserTrackName_E::accepted, L"*taken"}, // letter case alone makes it another name
        {L"Taken", UserTrackName_E::exists, L"before"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CString(c.typed).GetString());
        CString name = L"before";
        EXPECT_EQ(naming().accept(c.typed, false, &name), c.result);
        EXPECT_EQ(name, CString(c.name));
    }
    // Naming writes nothing.
    EXPECT_EQ(tracks().countUserTracks(), 1);
    EXPECT_FALSE(fs::exists(m_data + "/maps/bcns"));
}

TEST_F(UserTrackNamingTest, CreatingModeAddsTheTrackWithAnEmptyGateFile)
{
    CString name;
    int id = 0;
    ASSERT_EQ(naming().accept(L"Ring", true, &name, &id), UserTrackName_E::accepted);
    EXPECT_EQ(name, CString(L"*Ring"));

    LocalTrack_S row;
    ASSERT_TRUE(tracks().queryTrackById(id, &row));
    EXPECT_EQ(row.fName, CString(L"*Ring"));
    EXPECT_EQ(row.mapId, 0);
    EXPECT_EQ(row.trackType, TRACK_USER);
    EXPECT_EQ(row.status, 1);
    EXPECT_EQ(row.updateDate, kNow);
    EXPECT_FALSE(row.hasPosition());
    ASSERT_TRUE(fs::exists(bcns(id)));
    EXPECT_EQ(fs::file_size(bcns(id)), 0u);

    // The row just made is what refuses the same name a second time.
    CString again = L"kept";
    EXPECT_EQ(naming().accept(L"Ring", true, &again), UserTrackName_E::exists);
    EXPECT_EQ(again, CString(L"kept"));
    EXPECT_EQ(tracks().countUserTracks(), 1);
}

TEST_F(UserTrackNamingTest, StoreThatAddsNoRowHandsOutNoName)
{
    addUserTrack(L"*Other");
    refuseInserts();
    CString name = L"kept";
    // A preset of -5 tells an untouched id from one reset to zero.
    int id = -5;
    EXPECT_EQ(naming().accept(L"Ring", true, &name, &id), UserTrackName_E::notCreated);
    EXPECT_EQ(name, CString(L"kept"));
    EXPECT_EQ(id, -5);
    EXPECT_FALSE(fs::exists(m_data + "/maps/bcns"));
}
