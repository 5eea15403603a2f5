/*
 * Exercises the Reg* calls against a real store file: typed values, enumeration, deletion, the
 * read-only machine keys and writing from several processes at once. The fixture gives each of its
 * tests a store in a new temporary directory, so keys left by one test cannot change the counts or
 * order another one expects. Its helpers hide the byte-size arithmetic of text values. Handles are
 * opened and closed by hand, and several tests hold two handles to one key to show that both see
 * the same data.
 */
#include "Platform/KnownFolders.h"
#include "Platform/registry/Registry.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <set>

namespace
{
const wchar_t* const kOptions = L"Software\\Kelvra Applications\\Lapmira\\OptionsSetting";

class RegistryTest : public testing::Test
{
protected:
    void SetUp() override { plat::reg::setStoreFile(testenv::makeTempDir("reg") + "/registry.db"); }

    // Creates the key with any missing parents, or opens it if it is there. A failure is recorded
    // but does not end the test, and the caller must close the handle.
    HKEY create(const wchar_t* path)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        return key;
    }

    static LONG setText(HKEY key, const wchar_t* name, const std::wstring& text)
    {
        // The size is in bytes and includes the terminating null. With the 4-byte wchar_t of
        // Linux, "1033" is stored as (4 + 1) * 4 = 20 bytes.
        return RegSetValueExW(key, name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }

    static std::wstring getText(HKEY key, const wchar_t* name)
    {
        wchar_t buf[256] = {};
        DWORD size = sizeof buf;
        DWORD type = 0;
        // A value of another type, or one too long for the buffer, also reads as "<missing>", so a
        // test cannot mistake it for real text.
        if (RegQueryValueExW(key, name, &type, reinterpret_cast<BYTE*>(buf), &size) != ERROR_SUCCESS || type != REG_SZ)
            return L"<missing>";
        return buf;
    }
};
}

TEST_F(RegistryTest, TypedValuesRoundTripAndMissingOnesReadAsMissing)
{
    HKEY key = create(kOptions);
    ASSERT_NE(key, nullptr);

    EXPECT_EQ(setText(key, L"DisplayLanguage", L"1033"), ERROR_SUCCESS);
    const DWORD number = 0xDEADBEEF;
    EXPECT_EQ(RegSetValueExW(key, L"Count", REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), ERROR_SUCCESS);
    const BYTE blob[] = {0, 1, 2, 0xFF};
    EXPECT_EQ(RegSetValueExW(key, L"Blob", REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);

    // Names compare without case, in keys and values alike.
    HKEY again = nullptr;
    // This second handle stays open beside the first, so the checks below also show that what one
    // handle writes or deletes is seen through the other.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"software\\KELVRA APPLICATIONS\\lapmira\\optionssetting", 0,
                            KEY_QUERY_VALUE, &again),
              ERROR_SUCCESS);
    EXPECT_EQ(getText(again, L"displaylanguage"), L"1033");

    DWORD type = 0, got = 0, size = sizeof got;
    ASSERT_EQ(RegQueryValueExW(again, L"Count", &type, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(got, number);

    BYTE small[2];
    size = sizeof small;
    // A buffer that is too small is an error, yet the size is still set to what is needed: 2 goes
    // in and 4 comes out, so a caller can allocate and ask again.
    EXPECT_EQ(RegQueryValueExW(again, L"Blob", &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);

    size = 0;
    EXPECT_EQ(RegQueryValueExW(again, L"NoSuchValue", &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    HKEY none = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Nobody", 0, KEY_READ, &none), ERROR_FILE_NOT_FOUND);

    EXPECT_EQ(RegDeleteValueW(key, L"Count"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(again, L"Count", &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(again);
    RegCloseKey(key);
}

TEST_F(RegistryTest, EnumerationListsWhatWasWrittenInOrder)
{
    HKEY key = create(L"Software\\Test");
    setText(key, L"b", L"2");
    setText(key, L"a", L"1");
    setText(key, L"B", L"3");  // overwrites "b" in place
    HKEY sub = create(L"Software\\Test\\Child1");
    RegCloseKey(sub);
    // One call makes both levels, so Child2 must show up as a direct subkey although it was never
    // created by itself.
    sub = create(L"Software\\Test\\Child2\\Grandchild");
    RegCloseKey(sub);

    std::vector<std::wstring> names;
    wchar_t name[64];
    for (DWORD i = 0;; ++i)
    {
        // The call replaces the length with that of the name it returned, so the full capacity has
        // to be set again on every pass.
        DWORD len = 64;
        if (RegEnumValueW(key, i, name, &len, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.push_back(name);
    }
    // Values come back in the order they were first written, not sorted. Writing "B" changes the
    // data of "b" but keeps its place and its spelling.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"b", L"a"}));
    EXPECT_EQ(getText(key, L"b"), L"3");

    std::vector<std::wstring> children;
    for (DWORD i = 0;; ++i)
    {
        DWORD len = 64;
        if (RegEnumKeyExW(key, i, name, &len) != ERROR_SUCCESS)
            break;
        children.push_back(name);
    }
    EXPECT_EQ(children, (std::vector<std::wstring>{L"Child1", L"Child2"}));

    DWORD subKeys = 0, values = 0;
    EXPECT_EQ(RegQueryInfoKeyW(key, &subKeys, &values), ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 2u);
    EXPECT_EQ(values, 2u);

    // The capacity must leave room for the null: "b" needs 2 characters, so 1 is not enough.
    DWORD tiny = 1;
    EXPECT_EQ(RegEnumValueW(key, 0, name, &tiny, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    // A key with subkeys stays; a leaf goes.
    EXPECT_EQ(RegDeleteKeyW(key, L"Child2"), ERROR_ACCESS_DENIED);
    // The subkey may be given as a path below the open key. Once the grandchild is gone Child2 is
    // a leaf, and the delete refused above succeeds.
    EXPECT_EQ(RegDeleteKeyW(key, L"Child2\\Grandchild"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(key, L"Child2"), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(RegistryTest, MachineKeysAreReadOnlyToTheProgram)
{
    const DWORD v = 7;
    // Machine values are written through this separate entry point, since the ordinary Reg* calls
    // are refused below. It also creates the key, which the next call opens.
    ASSERT_EQ(plat::reg::setMachineValue(L"SOFTWARE\\Zones\\Test", L"Value", REG_DWORD,
                                         reinterpret_cast<const BYTE*>(&v), 4),
              ERROR_SUCCESS);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Zones\\Test", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD got = 0, size = 4;
    EXPECT_EQ(RegQueryValueExW(key, L"Value", nullptr, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS);
    EXPECT_EQ(got, 7u);
    // A value the program sets after the keys were read is what the next read sees.
    const DWORD later = 8;
    ASSERT_EQ(plat::reg::setMachineValue(L"SOFTWARE\\Zones\\Test", L"Value", REG_DWORD,
                                         reinterpret_cast<const BYTE*>(&later), 4),
              ERROR_SUCCESS);
    // The handle opened before the change is used again on purpose, so a copy of the value taken
    // when the key was opened would fail here.
    EXPECT_EQ(RegQueryValueExW(key, L"VALUE", nullptr, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS);
    EXPECT_EQ(got, 8u);
    EXPECT_EQ(RegSetValueExW(key, L"Value", REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_ACCESS_DENIED);
    HKEY created = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\New", 0, KEY_ALL_ACCESS, &created),
              ERROR_ACCESS_DENIED);
    RegCloseKey(key);
}

TEST_F(RegistryTest, WritesFromSeveralProcessesAllLand)
{
    // The key is made before the fork, so the children need only open it and compete purely over
    // writing values.
    HKEY key = create(kOptions);
    RegCloseKey(key);
    constexpr int kProcesses = 4;
    constexpr int kValuesEach = 25;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p)
    {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            // The child opens the same file through its own connection.
            plat::reg::setStoreFile(plat::reg::storeFile());
            HKEY k = nullptr;
            int failures = RegOpenKeyExW(HKEY_CURRENT_USER, kOptions, 0, KEY_SET_VALUE, &k) == ERROR_SUCCESS ? 0 : 1;
            for (int i = 0; i < kValuesEach; ++i)
            {
                // The process number is part of the name, so no two children write the same value
                // and a lost write shows up as a missing one. The last name is P3_24.
                std::wstring name = L"P" + std::to_wstring(p) + L"_" + std::to_wstring(i);
                failures += setText(k, name.c_str(), name) != ERROR_SUCCESS;
            }
            RegCloseKey(k);
            // A gtest failure recorded in the child would not reach the parent, so the exit status
            // carries the result. _exit also skips the exit handlers and the rest of the test run,
            // which the child inherited from the parent.
            _exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children)
    {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kOptions, 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
    DWORD values = 0;
    RegQueryInfoKeyW(key, nullptr, &values);
    // 4 processes times 25 values makes 100. Each child has been waited for by now, so the count
    // is final.
    EXPECT_EQ(values, static_cast<DWORD>(kProcesses * kValuesEach));
    EXPECT_EQ(getText(key, L"P3_24"), L"P3_24");
    RegCloseKey(key);
}

// This uses no fixture, because the path under test is the one built from the config folder and
// not a temporary store.
TEST(RegistryDefaultFile, LivesInTheConfigFolder)
{
    plat::reg::setStoreFile(plat::configFolder() + "/Lapmira/registry.db");
    EXPECT_EQ(plat::reg::storeFile(), testenv::tempHome() + "/.config/Lapmira/registry.db");
}
