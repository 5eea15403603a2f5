/*
 * Exercises the registry wrapper against a store file in a fresh temporary folder, so values from
 * one test cannot reach the other. One test writes and reads typed values and checks the type,
 * size and error kept from the last call; the other searches a tree of machine keys.
 */
#include "RegistryEx.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace
{
void putMachineText(const wchar_t* key, const wchar_t* name, const std::wstring& text)
{
    // The size is in bytes and includes the closing zero. A failed ASSERT leaves only this helper,
    // not the calling test.
    ASSERT_EQ(plat::reg::setMachineValue(key, name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                         static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}
} // namespace

TEST(CRegistryEx, TypedValuesAndLastCallState)
{
    plat::reg::setStoreFile(testenv::makeTempDir("regex") + "/registry.db");
    CRegistryEx reg;
    ASSERT_TRUE(reg.createKey(HKEY_CURRENT_USER, L"Software\\Test"));
    EXPECT_TRUE(reg.writeDword(L"Number", 0x01020304));
    EXPECT_EQ(reg.lastSize(), 4u);
    EXPECT_TRUE(reg.writeString(L"Text", L"COM7"));
    EXPECT_EQ(reg.lastType(), static_cast<DWORD>(REG_SZ));
    // Counts characters with the closing zero, 4 + 1, not bytes.
    EXPECT_EQ(reg.lastSize(), 5u);
    EXPECT_TRUE(reg.writeBinary(L"Blob", {1, 2, 3}));

    DWORD number = 0;
    EXPECT_TRUE(reg.readDword(L"Number", number));
    EXPECT_EQ(number, 0x01020304u);
    CString text;
    EXPECT_TRUE(reg.readString(L"Text", text));
    EXPECT_EQ(text, L"COM7");
    std::vector<BYTE> blob;
    EXPECT_TRUE(reg.readBinary(L"Blob", blob));
    EXPECT_EQ(blob, (std::vector<BYTE>{1, 2, 3}));
    // Stored as text, so the binary read is refused instead of converted.
    EXPECT_FALSE(reg.readBinary(L"Text", blob));

    EXPECT_TRUE(reg.valueExists(L"Number"));
    EXPECT_TRUE(reg.deleteValue(L"Number"));
    EXPECT_FALSE(reg.valueExists(L"Number"));
    EXPECT_EQ(reg.lastError(), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
}

TEST(CRegistryEx, FindsTheFirstKeyWhoseValueMatchesDepthFirst)
{
    plat::reg::setStoreFile(testenv::makeTempDir("regex") + "/registry.db");
    const wchar_t* base = L"SYSTEM\\Modems";
    putMachineText(L"SYSTEM\\Modems\\0000", L"AttachedTo", L"ttyUSB0");
    putMachineText(L"SYSTEM\\Modems\\0001\\Inner", L"AttachedTo", L"ttyACM1");
    // Also matches, as case is ignored, and lies higher up. The search still returns 0001\Inner,
    // because it finishes the tree under 0001 before it looks at 0002.
    putMachineText(L"SYSTEM\\Modems\\0002", L"AttachedTo", L"TTYACM1");

    CRegistryEx reg;
    EXPECT_EQ(reg.findKeyByValue(base, L"AttachedTo", L"ttyacm1"), L"SYSTEM\\Modems\\0001\\Inner");
    EXPECT_TRUE(reg.findKeyByValue(base, L"AttachedTo", L"ttyS9").IsEmpty());

    std::vector<CString> names;
    ASSERT_TRUE(reg.enumSubKeys(base, names));
    // Direct children only: Inner is not listed.
    EXPECT_EQ(names, (std::vector<CString>{L"0000", L"0001", L"0002"}));
}
