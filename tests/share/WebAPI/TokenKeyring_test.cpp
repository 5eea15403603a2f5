// The web token's entry in a real keyring: these run on a private session bus with its own
// keyring daemon (tests/tools/with-keyring.sh, the ctest entry TokenKeyring.SecretService);
// in the plain test run only the no-bus case runs.

#include "TokenKeyring.h"
#include "UserInfoDb.h"

#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace
{
bool inKeyringSession()
{
    return std::getenv("LAPMIRA_KEYRING_TEST") != nullptr;
}

// Sets or clears an environment variable for the life of the object.
class CScopedEnv
{
public:
    CScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~CScopedEnv()
    {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// Whether any file below the folder holds the text.
bool anyFileHolds(const std::string& folder, const std::string& text)
{
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec))
    {
        if (!e.is_regular_file())
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        if (bytes.find(text) != std::string::npos)
            return true;
    }
    return false;
}
} // namespace

TEST(TokenKeyring, OneEntryTheCurrentUsersReplacedAndErased)
{
    if (!inKeyringSession())
        GTEST_SKIP() << "runs on the keyring's own session bus";
    ASSERT_TRUE(CTokenKeyring::available());
    CTokenKeyring keyring;
    EXPECT_TRUE(keyring.save(17, L"tok-17-\u00E4"));
    EXPECT_EQ(keyring.load(17), L"tok-17-\u00E4");
    EXPECT_EQ(keyring.load(42), L"") << "another user's entry";
    EXPECT_TRUE(keyring.save(42, L"tok-42"));
    EXPECT_EQ(keyring.load(42), L"tok-42");
    EXPECT_EQ(keyring.load(17), L"") << "one entry: the earlier user's is gone";
    EXPECT_TRUE(keyring.save(42, L""));
    EXPECT_EQ(keyring.load(42), L"");
}

TEST(TokenKeyring, TheStoreKeepsItsUserInTheKeyringAndNoTokenInAnyFile)
{
    if (!inKeyringSession())
        GTEST_SKIP() << "runs on the keyring's own session bus";
    const std::string home = std::getenv("HOME");
    const std::string dir = testenv::makeTempDir("keyring");
    std::filesystem::create_directories(dir + "/Lapmira");
    const std::string token = "kr-TOKEN-31337";
    // A run without a keyring left its token in the owner-only file.
    ASSERT_TRUE(CTokenFile().save(31, L"kr-OLD-FILE-TOKEN"));
    {
        std::unique_ptr<tokenVault_V> vault = makeTokenVault();
        ASSERT_NE(dynamic_cast<CTokenStores*>(vault.get()), nullptr);
        CUserInfoDb store(CString(plat::utf8ToWide(dir + "/Lapmira/local_env.db").c_str()), std::move(vault));
        UserInfo_S u;
        u.uid = 31;
        u.token = plat::utf8ToWide(token).c_str();
        u.name = L"Keyring";
        store.saveUser(u);
    }
    std::unique_ptr<tokenVault_V> vault = makeTokenVault();
    CUserInfoDb again(CString(plat::utf8ToWide(dir + "/Lapmira/local_env.db").c_str()), std::move(vault));
    UserInfo_S got;
    again.getLastUser(&got);
    EXPECT_EQ(got.uid, 31);
    EXPECT_EQ(plat::wideToUtf8(got.token.GetString()), token);
    EXPECT_FALSE(std::filesystem::exists(plat::localAppDataFolder() + "/Lapmira/web_token"));
    // The keyring daemon keeps it encrypted under the login: neither our files nor the
    // keyring's hold it in the clear.
    EXPECT_FALSE(anyFileHolds(dir, token));
    EXPECT_FALSE(anyFileHolds(home, token));
}

TEST(TokenKeyring, ASaveErasesTheTokenFromEveryOtherStoreItMayBeIn)
{
    // Two owner-only files stand for the keyring and the file an earlier run wrote.
    const std::string dir = testenv::makeTempDir("stores");
    auto* primary = new CTokenFile(dir + "/primary");
    const std::string stale = dir + "/stale";
    ASSERT_TRUE(CTokenFile(stale).save(7, L"old-token"));
    std::vector<std::unique_ptr<tokenVault_V>> others;
    others.push_back(std::make_unique<CTokenFile>(stale));
    CTokenStores stores(std::unique_ptr<tokenVault_V>(primary), std::move(others));

    EXPECT_TRUE(stores.save(7, L"new-token"));
    EXPECT_EQ(stores.load(7), L"new-token");
    EXPECT_FALSE(std::filesystem::exists(stale)) << "the older copy outlived a newer token";
    // Log-out: gone from all of them.
    ASSERT_TRUE(CTokenFile(stale).save(7, L"old-token"));
    EXPECT_TRUE(stores.save(7, L""));
    EXPECT_EQ(stores.load(7), L"");
    EXPECT_FALSE(std::filesystem::exists(dir + "/primary"));
    EXPECT_FALSE(std::filesystem::exists(stale));
}

TEST(TokenKeyring, WithoutASessionBusTheOwnerOnlyFileIsUsed)
{
    CScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    CScopedEnv runtime("XDG_RUNTIME_DIR", testenv::makeTempDir("run").c_str());
    EXPECT_FALSE(CTokenKeyring::available());
    std::unique_ptr<tokenVault_V> vault = makeTokenVault();
    EXPECT_NE(dynamic_cast<CTokenFile*>(vault.get()), nullptr);
}
