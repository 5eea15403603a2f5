/*
 * Checks how a small session file is read into a version, a count and the name of a beacon file.
 * The file size alone selects the layout: 84 bytes means version 1, other sizes version 2, with
 * each field four bytes further on. Tests write a file of a chosen size, load it and query the
 * getters. They also cover names that fill their field or contain folder separators, files that
 * end early, and what a failed load leaves behind.
 */
#include "DevBcnInfoFile.h"

#include "support/DeviceFileTest.h"
#include "support/LeBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using testenv::LeBytes;

namespace
{
class DevBcnInfoFileTest : public testenv::DeviceFileTest
{
protected:
    DevBcnInfoFileTest() : DeviceFileTest("rally", "RALLY001.DAT") {}
};

// Both layouts filled in, so reading the wrong one shows.
LeBytes rallyFile(size_t size, const std::string& name1, const std::string& name2)
{
    LeBytes b(size);
    b.put<int32_t>(40, 7).putText(44, name1);
    // The version 2 count at 44 overwrites the first four bytes of the version 1 name, so the
    // larger file has one consistent layout, not both.
    if (size >= 88)
        b.put<int32_t>(44, 9).putText(48, name2);
    b.resize(size);
    return b;
}

TEST_F(DevBcnInfoFileTest, VersionFollowsTheFileSize)
{
    struct Case
    {
        size_t size;
        int version;
        int count;
        const wchar_t* name;
    };
    const Case cases[] = {
        {84, 1, 7, L"RB000001.BIN"},
        {85, 2, 9, L"RB000002.BIN"},
        {88, 2, 9, L"RB000002.BIN"},
        {200, 2, 9, L"RB000002.BIN"},
    };
    for (const auto& c : cases)
    {
        LeBytes b(c.size);
        if (c.size == 84)
            b.put<int32_t>(40, 7).putText(44, "RB000001.BIN");
        else
            b.put<int32_t>(44, 9).putText(48, "RB000002.BIN");
        // Brings the file to the exact size under test, since the size decides the version.
        b.resize(c.size);
        CDevBcnInfoFile file;
        ASSERT_TRUE(file.load(write(b))) << c.size;
        EXPECT_EQ(file.getVersion(), c.version) << c.size;
        EXPECT_EQ(file.getValue(), c.count) << c.size;
        EXPECT_EQ(file.getName(), c.name) << c.size;
    }

    // 85 bytes: the version-2 name runs past the end of the file and reads as its first bytes.
    LeBytes shortV2(85);
    // The name starts at 48, so an 85-byte file has room for 85 - 48 = 37 of its 40 characters.
    shortV2.put<int32_t>(44, 3).putText(48, std::string(37, 'N'));
    CDevBcnInfoFile file;
    ASSERT_TRUE(file.load(write(shortV2)));
    EXPECT_EQ(file.getName(), CString(std::wstring(37, L'N')));
}

TEST_F(DevBcnInfoFileTest, NamesAreBoundedAndStayInTheDeviceFolder)
{
    struct Case
    {
        std::string name;
        std::wstring expected;
    };
    const Case cases[] = {
        {std::string(40, 'R'), std::wstring(40, L'R')}, // fills its field, no terminator
        {"../RB1.BIN", L""},
        {"RALLY/RB1.BIN", L""},
        {"..\\..\\RB1.BIN", L""},
        {"RB\xE9.BIN", L"RB\u00E9.BIN"}, // 8-bit names in the devices' code page
    };
    for (const auto& c : cases)
    {
        // A 40-character name ends exactly with the file in both layouts: 44 + 40 = 84 and 48 + 40
        // = 88.
        for (const size_t size : {size_t(84), size_t(88)})
        {
            LeBytes b(size);
            const size_t at = size == 84 ? 44 : 48;
            b.putText(at, c.name);
            b.resize(size);
            CDevBcnInfoFile file;
            ASSERT_TRUE(file.load(write(b)));
            EXPECT_EQ(file.getName(), CString(c.expected)) << c.name << " " << size;
        }
    }
}

TEST_F(DevBcnInfoFileTest, MissingOrShortFiles)
{
    CDevBcnInfoFile file;
    EXPECT_FALSE(file.load(pathOf("none.DAT")));
    EXPECT_EQ(file.getVersion(), 0);
    EXPECT_EQ(file.getValue(), 0);
    EXPECT_TRUE(file.getName().IsEmpty());

    ASSERT_TRUE(file.load(write(rallyFile(84, "RB1.BIN", ""))));
    // A failed load must leave the values of the last good one in place.
    EXPECT_FALSE(file.load(pathOf("none.DAT")));
    EXPECT_EQ(file.getVersion(), 1); // unchanged
    EXPECT_EQ(file.getName(), L"RB1.BIN");

    // A short file is version 2 and reads as zeros where it ends.
    ASSERT_TRUE(file.load(write(LeBytes(10).put<int32_t>(0, 5))));
    // The count lies at 44, beyond the ten bytes. A successful load also replaces the old name,
    // here with an empty one.
    EXPECT_EQ(file.getVersion(), 2);
    EXPECT_EQ(file.getValue(), 0);
    EXPECT_TRUE(file.getName().IsEmpty());
}
} // namespace
