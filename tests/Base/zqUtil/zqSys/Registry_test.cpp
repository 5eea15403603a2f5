/*
 * Tests the registry wrapper, whose entries cache values that are loaded on open and written to
 * the store when set. The fixture's store object gives a second way in: raw values are put there
 * before opening and read there after a write, so what an entry holds and what is stored can be
 * checked apart. Flags passed to the constructor change when the key is opened, whether writes
 * reach the store and whether reads go back to it.
 */
#include "Registry.h"

#include "support/ScopedOptionsStore.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace
{
constexpr const wchar_t* kKey = testenv::ScopedOptionsStore::kKey;

class CRegistryTest : public testing::Test
{
protected:
    static void putRaw(const wchar_t* name, DWORD type, const void* data, DWORD size)
    {
        testenv::ScopedOptionsStore::put(name, type, data, size);
    }
    static void putText(const wchar_t* name, const std::wstring& text)
    {
        testenv::ScopedOptionsStore::putText(name, text);
    }
    static std::wstring rawText(const wchar_t* name)
    {
        DWORD type = 0;
        const std::wstring text = testenv::ScopedOptionsStore::text(name, type);
        // The type stays 0 when there is no such value, which tells a missing value from an empty
        // text.
        return type ? text : L"<missing>";
    }

    testenv::ScopedOptionsStore m_store;
};
} // namespace

TEST_F(CRegistryTest, MissingKeyOpensOnlyWithCreateFlag)
{
    CRegistry reader(0);
    EXPECT_FALSE(reader.open(kKey));
    // After a failed open entries can still be asked for; they are absent and read as empty.
    EXPECT_FALSE(reader[L"DistanceUnit"].exists());
    EXPECT_EQ(std::wstring(reader[L"DistanceUnit"].getString()), L"");

    CRegistry writer(CRegistry::kCreateKey);
    EXPECT_TRUE(writer.open(kKey));
    EXPECT_EQ(writer.entryCount(), 0u);
    EXPECT_TRUE(registryKeyExists(kKey));
}

TEST_F(CRegistryTest, EntriesAreFoundWithoutCaseAndWriteThrough)
{
    CRegistry reg(CRegistry::kCreateKey);
    ASSERT_TRUE(reg.open(kKey));
    CRegEntry& a = reg[L"LastPanel"];
    // Both spellings must give the same object, not just equal values.
    EXPECT_EQ(&a, &reg[L"lastpanel"]);
    a.setString(L"4");
    EXPECT_TRUE(a.exists());
    EXPECT_EQ(std::wstring(a.getString()), L"4");
    EXPECT_EQ(static_cast<int>(a), 4);
    EXPECT_EQ(rawText(L"LASTPANEL"), L"4");
}

TEST_F(CRegistryTest, LoadsEveryTypeAndConvertsIt)
{
    const DWORD five = 5;
    putRaw(L"Dword", REG_DWORD, &five, 4);
    // Read as int this is -2, as double 4294967294: the double conversion takes the number as
    // unsigned.
    const DWORD big = 0xFFFFFFFEu;
    putRaw(L"Negative", REG_DWORD, &big, 4);
    putText(L"Text", L"12abc");
    putText(L"Real", L"2.5km");
    putText(L"Hex", L"0x1F");
    // Nine characters: 3 + 1 for "one", 3 + 1 for "two", and the literal's own zero, which closes
    // the list.
    const wchar_t multi[] = L"one\0two\0";
    putRaw(L"Multi", REG_MULTI_SZ, multi, sizeof multi);
    // "71" in UTF-16LE with its closing zero; the int conversion reads these bytes as text.
    const BYTE utf16[] = {'7', 0, '1', 0, 0, 0};
    putRaw(L"Binary", REG_BINARY, utf16, sizeof utf16);

    CRegistry reg(0);
    ASSERT_TRUE(reg.open(kKey));
    EXPECT_EQ(std::wstring(reg[L"Dword"].getString()), L"5");
    EXPECT_EQ(static_cast<int>(reg[L"Dword"]), 5);
    EXPECT_EQ(static_cast<int>(reg[L"Negative"]), -2);
    EXPECT_DOUBLE_EQ(static_cast<double>(reg[L"Negative"]), 4294967294.0);
    // Takes the leading digits and ignores the rest.
    EXPECT_EQ(static_cast<int>(reg[L"Text"]), 12);
    EXPECT_TRUE(static_cast<bool>(reg[L"Text"]));
    EXPECT_DOUBLE_EQ(static_cast<double>(reg[L"Real"]), 2.5);
    // Only getDword understands the 0x prefix. The int conversion stops at the "x" and is left
    // with 0.
    EXPECT_EQ(reg[L"Hex"].getDword(), 31u);
    EXPECT_EQ(static_cast<int>(reg[L"Hex"]), 0);
    EXPECT_EQ(reg[L"Multi"].getMultiCount(), 2u);
    EXPECT_EQ(reg[L"Multi"].getMultiAt(1), L"two");
    EXPECT_EQ(reg[L"Multi"].getMultiLength(), 9u);
    EXPECT_EQ(std::wstring(reg[L"Multi"].getString()), L"one");
    EXPECT_EQ(static_cast<int>(reg[L"Binary"]), 71);
    EXPECT_EQ(reg[L"Binary"].getBinaryLength(), 6u);
    EXPECT_FALSE(reg[L"Absent"].exists());
    EXPECT_EQ(static_cast<int>(reg[L"Absent"]), 0);
}

TEST_F(CRegistryTest, LongTextsAreSkippedOnLoadAndCutInTheEntryOnly)
{
    // On load a text that is too long is left out, not cut: 1500 characters are skipped, 1000 are
    // kept.
    putText(L"Long", std::wstring(1500, L'x'));
    putText(L"Fits", std::wstring(1000, L'y'));
    CRegistry reg(CRegistry::kCreateKey);
    ASSERT_TRUE(reg.open(kKey));
    EXPECT_FALSE(reg[L"Long"].exists());
    EXPECT_EQ(std::wstring(reg[L"Fits"].getString()).size(), 1000u);

    reg[L"Huge"].setString(std::wstring(3000, L'z').c_str());
    // Setting has another limit. The entry keeps 2047 characters while the store receives all
    // 3000, so the two differ afterwards.
    EXPECT_EQ(std::wstring(reg[L"Huge"].getString()).size(), 2047u);
    EXPECT_EQ(rawText(L"Huge").size(), 3000u);
}

TEST_F(CRegistryTest, FlagsSuppressDeferAndReload)
{
    putText(L"Value", L"1");
    {
        CRegistry reg(CRegistry::kNoWrite);
        ASSERT_TRUE(reg.open(kKey));
        // Changes the entry alone; the stored value is checked once the wrapper is gone.
        reg[L"Value"].setString(L"2");
        EXPECT_EQ(std::wstring(reg[L"Value"].getString()), L"2");
    }
    EXPECT_EQ(rawText(L"Value"), L"1");

    CRegistry deferred(CRegistry::kDeferredOpen | CRegistry::kReloadOnRead);
    ASSERT_TRUE(deferred.open(kKey));
    // With deferred opening open succeeds without holding a key. Each operation below does its
    // work and leaves the handle null again.
    EXPECT_EQ(deferred.key(), nullptr);
    deferred[L"Value"].setString(L"3");
    EXPECT_EQ(deferred.key(), nullptr);
    EXPECT_EQ(rawText(L"Value"), L"3");

    putText(L"Value", L"4"); // changed behind the wrapper's back
    EXPECT_EQ(std::wstring(deferred[L"Value"].getString()), L"4");

    EXPECT_TRUE(deferred[L"Value"].deleteValue());
    EXPECT_EQ(deferred.key(), nullptr);
    EXPECT_EQ(rawText(L"Value"), L"<missing>");
}

TEST_F(CRegistryTest, MultiStringsEditAndDeleteKeyRemovesTheTree)
{
    CRegistry reg(CRegistry::kCreateKey);
    ASSERT_TRUE(reg.open(kKey));
    CRegEntry& m = reg[L"List"];
    // The length 5 counts the zeros too: a, 0, b, 0, 0.
    m.setMulti(L"a\0b\0", 5);
    // Index 2 equals the present count, so this appends and gives a, b, c. Removing index 0 then
    // leaves b, c, again 5 characters with the zeros.
    m.setMultiAt(2, L"c");
    m.removeMultiAt(0);
    wchar_t buf[16];
    EXPECT_EQ(m.getMulti(buf, 16), 5u);
    EXPECT_EQ(std::wstring(buf, 5), std::wstring(L"b\0c\0\0", 5));

    CRegistry child(CRegistry::kCreateKey);
    ASSERT_TRUE(child.open((std::wstring(kKey) + L"\\GPSLogOptions\\3").c_str()));
    // Closed first, so no handle into the tree is open when the parent is deleted.
    child.close();
    EXPECT_TRUE(reg.subKeyExists(L"GPSLogOptions\\3"));
    EXPECT_TRUE(reg.deleteKey());
    EXPECT_FALSE(registryKeyExists(kKey));
}
