// The stored web user on a real local_env.db, and its token in the owner-only file.

#include "UserInfoDb.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace
{
// Saves web users through CUserInfoDb and reads them back from a real database, with the token in
// a CTokenFile beside it. Paths holds one temporary folder for a test, and each open() builds a
// new store over the same two files, so closing one store and opening another plays the next run
// of the program. user() and expectSame() build and compare whole records, and storedBytes() lets
// a test search the raw database for a token.
struct Paths
{
    // Must stay the first member: db and token are built from it, and members are initialised in
    // the order they are declared.
    std::string dir = testenv::makeTempDir("user");
    std::string db = dir + "/Lapmira/local_env.db";
    std::string token = dir + "/Lapmira/web_token";

    std::unique_ptr<CUserInfoDb> open() const
    {
        std::filesystem::create_directories(dir + "/Lapmira");
        return std::make_unique<CUserInfoDb>(CString(plat::utf8ToWide(db).c_str()),
                                             std::make_unique<CTokenFile>(token));
    }
};

UserInfo_S user(int uid, const wchar_t* token, const wchar_t* name)
{
    UserInfo_S u;
    u.uid = uid;
    u.gender = 1;
    u.token = token;
    u.email = L"rider@example.org";
    u.name = name;
    u.country = L"886";
    u.language = L"EN";
    return u;
}

void expectSame(const UserInfo_S& want, const UserInfo_S& got)
{
    EXPECT_EQ(want.uid, got.uid);
    EXPECT_EQ(want.gender, got.gender);
    EXPECT_EQ(want.token, got.token);
    EXPECT_EQ(want.email, got.email);
    EXPECT_EQ(want.name, got.name);
    EXPECT_EQ(want.country, got.country);
    EXPECT_EQ(want.language, got.language);
}

// A write-ahead log or rollback journal can hold row bytes that the main file lacks, so a search
// for a leaked token has to cover all three.
std::string storedBytes(const std::string& db)
{
    return testenv::readAll(db) + testenv::readAll(db + "-wal") + testenv::readAll(db + "-journal");
}
} // namespace

TEST(UserInfoDb, FirstStartGivesTheDefaultUser)
{
    Paths p;
    // Filled with other values first, so the comparison fails if getLastUser leaves a field
    // untouched when there is no stored user.
    UserInfo_S got = user(5, L"x", L"x");
    p.open()->getLastUser(&got);
    expectSame(UserInfo_S(), got);
    EXPECT_TRUE(std::filesystem::exists(p.db));
}

TEST(UserInfoDb, TheUserSavedLastIsTheNextRunsUserAndItsTokenComesFromTheVault)
{
    Paths p;
    {
        auto store = p.open();
        store->saveUser(user(17, L"tok-17-SECRET", L"Seventeen"));
        store->saveUser(user(42, L"tok-42-SECRET", L"J\u00FCrgen"));
        UserInfo_S got;
        store->getLastUser(&got);
        expectSame(user(42, L"tok-42-SECRET", L"J\u00FCrgen"), got);
    }
    UserInfo_S got;
    p.open()->getLastUser(&got);
    expectSame(user(42, L"tok-42-SECRET", L"J\u00FCrgen"), got);

    // Saving 17 again updates its row (two rows in all) and makes it current; the vault holds
    // only the current user's token, so 17 comes back without 42's.
    {
        auto store = p.open();
        store->saveUser(user(17, L"", L"Seventeen again"));
    }
    p.open()->getLastUser(&got);
    expectSame(user(17, L"", L"Seventeen again"), got);
    EXPECT_FALSE(std::filesystem::exists(p.token)) << "an empty token erases the entry";
    // Both tokens saved above contain this word, so one search covers them.
    EXPECT_EQ(std::string::npos, storedBytes(p.db).find("SECRET"));
}

TEST(UserInfoDb, AFailedWriteStillChangesThisRunsUser)
{
    Paths p;
    auto store =
        std::make_unique<CUserInfoDb>(CString(plat::utf8ToWide(p.dir + "/missing/local_env.db").c_str()),
                                      std::make_unique<CTokenFile>(p.token));
    // The folder "missing" is never created, so no database can be opened there. The user can then
    // come back only from this store object's memory.
    store->saveUser(user(42, L"tok", L"Cached"));
    UserInfo_S got;
    store->getLastUser(&got);
    expectSame(user(42, L"tok", L"Cached"), got);
}

TEST(UserInfoDb, TheTokenFileIsOwnerOnlyAndAWiderOneIsNotRead)
{
    Paths p;
    std::filesystem::create_directories(p.dir + "/Lapmira");
    CTokenFile file(p.token);
    ASSERT_TRUE(file.save(42, L"tok-\u00E9"));
    struct stat st
    {
    };
    ASSERT_EQ(0, ::stat(p.token.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    EXPECT_EQ(L"tok-\u00E9", file.load(42));
    EXPECT_EQ(L"", file.load(17)) << "another user's token";

    ::chmod(p.token.c_str(), 0644);
    // The content and the user id still match here; the read bits for group and others are the
    // reason for the empty result.
    EXPECT_EQ(L"", file.load(42));
    ::chmod(p.token.c_str(), 0600);
    // The mode is back to 0600 by now, so the refusal below comes from the path being a symbolic
    // link.
    const std::string link = p.dir + "/Lapmira/link_token";
    std::filesystem::create_symlink(p.token, link);
    EXPECT_EQ(L"", CTokenFile(link).load(42));

    ASSERT_TRUE(file.save(42, L""));
    EXPECT_FALSE(std::filesystem::exists(p.token));
    EXPECT_TRUE(file.save(42, L"")) << "erasing what is not there";
}
