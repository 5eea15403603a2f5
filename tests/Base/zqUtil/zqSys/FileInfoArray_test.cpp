/*
 * Scans a small temporary tree with addDir and compares the resulting records, in order, with
 * fixed lists. Other tests insert hand-made records to pin down positions, and check path
 * splitting and digests on files of known content. The order of the records is part of the result,
 * so the expected lists depend on the names and sizes that SetUp writes.
 */
#include "FileInfoArray.h"

#include "Platform/Utf.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace
{
void writeFile(const std::string& path, const std::string& content)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// Paths of the records relative to `root`.
std::vector<std::wstring> relative(const CFileInfoArray& a, const std::string& root)
{
    // Converted before its length is taken, since the paths are cut in wide characters and a
    // non-ASCII root has more bytes than characters.
    const std::wstring prefix = plat::utf8ToWide(root + "/");
    std::vector<std::wstring> out;
    for (const auto& info : a)
        out.push_back(info.getPath().str().substr(prefix.size()));
    return out;
}

class FileInfoArrayTest : public testing::Test
{
protected:
    // In the top folder name order and size order are opposite: a.txt has 4 bytes, b.txt 2 and
    // c.BIN 1. A list sorted by the wrong one therefore fails.
    void SetUp() override
    {
        m_root = testenv::makeTempDir("scan");
        writeFile(m_root + "/b.txt", "bb");
        writeFile(m_root + "/a.txt", "aaaa");
        writeFile(m_root + "/c.BIN", "c");
        writeFile(m_root + "/sub/x.bin", "xxx");
        writeFile(m_root + "/sub/deeper/y.bin", "yy");
        writeFile(m_root + "/sub/z.txt", "z");
    }
    CString folder() const { return CString(m_root.c_str()) + L"/"; }

    std::string m_root;
};
} // namespace

TEST_F(FileInfoArrayTest, ListingsFollowMaskSortModeAndFolderFlag)
{
    struct Case
    {
        const wchar_t* mask;
        bool recurse;
        int mode;
        bool folders;
        std::vector<std::wstring> expected;
    };
    // The mask ignores case and filters files only: "*.none" still lists sub when folders are
    // wanted. Recursion enters folders even when they get no record. Mode 4 sorts by ascending
    // path, 5 the other way round, 2 by ascending size; mode 0 puts a folder's contents right
    // behind it and before the files beside it.
    const Case cases[] = {
        {L"*.txt", false, 4, true, {L"a.txt", L"b.txt", L"sub"}},
        {L"*.txt", false, 5, false, {L"b.txt", L"a.txt"}},
        {L"*.bin", false, 0, false, {L"c.BIN"}},
        {L"*.bin", true, 4, false, {L"c.BIN", L"sub/deeper/y.bin", L"sub/x.bin"}},
        {L"*.bin", true, 0, true, {L"sub", L"sub/deeper", L"sub/deeper/y.bin", L"sub/x.bin", L"c.BIN"}},
        {L"*.none", false, 4, true, {L"sub"}},
        {L"?.*", false, 2, false, {L"c.BIN", L"b.txt", L"a.txt"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        CFileInfoArray a;
        EXPECT_EQ(a.addDir(folder(), c.mask, c.recurse, c.mode, c.folders),
                  static_cast<int>(c.expected.size()));
        EXPECT_EQ(relative(a, m_root), c.expected);
    }

    CFileInfoArray missing;
    // A folder that does not exist counts as an empty one.
    EXPECT_EQ(missing.addDir(folder() + L"nothing/", L"*.*", true, 4, true), 0);
}

TEST_F(FileInfoArrayTest, RecordsCarrySizeAttributesAndTiesGoFirst)
{
    CFileInfoArray a;
    std::atomic<int> counter{0};
    a.addDir(folder(), L"*.*", false, 2, true, nullptr, &counter);
    EXPECT_EQ(counter.load(), 4);
    // sub (0 bytes), c.BIN (1), b.txt (2), a.txt (4)
    EXPECT_TRUE(a[0].isDirectory());
    EXPECT_EQ(a[3].getSize(), 4u);

    CFileInfoArray ties;
    CFileInfo one, two;
    one.createFromFind({L"one", CFileInfo::kAttrNormal, 5}, L"/x/", 0);
    two.createFromFind({L"two", CFileInfo::kAttrNormal, 5}, L"/x/", 0);
    // addFileInfo returns the index where the record went. With equal sizes the newcomer goes in
    // front, so both calls give 0.
    EXPECT_EQ(ties.addFileInfo(one, 2), 0);
    EXPECT_EQ(ties.addFileInfo(two, 2), 0);
    EXPECT_EQ(ties[0].getTitle(), L"two");

    std::atomic<bool> abort{true};
    CFileInfoArray stopped;
    EXPECT_EQ(stopped.addDir(folder(), L"*.*", true, 4, true, &abort), 0); // stops after the first entry

    CFileInfo info;
    // A path that is not there still gives a usable record, marked by its unset attributes.
    info.create(CString((m_root + "/nope").c_str()), 0);
    EXPECT_EQ(info.getAttributes(), CFileInfo::kAttrUnset);
    // Mode 0 appends: four records are present, so the new one gets index 4.
    EXPECT_EQ(a.addFile(CString((m_root + "/b.txt").c_str()), 0), 4);
    EXPECT_EQ(a[4].getSize(), 2u);
}

TEST(FileInfo, PathPartsAndDigests)
{
    CFileInfo info;
    // Only the last dot starts the extension, and the folder part keeps both its separators but
    // not the drive.
    info.createFromFind({L"b.c.txt", CFileInfo::kAttrNormal, 0}, L"C:\\a\\", 0);
    EXPECT_EQ(info.getDrive(), L"C:");
    EXPECT_EQ(info.getDir(), L"\\a\\");
    EXPECT_EQ(info.getTitle(), L"b.c");
    EXPECT_EQ(info.getExt(), L".txt");

    const std::string dir = testenv::makeTempDir("crc");
    writeFile(dir + "/abc", "abc");
    CFileInfo abc;
    abc.create(CString((dir + "/abc").c_str()), 7);
    EXPECT_EQ(abc.getUserValue(), 7u);
    EXPECT_EQ(abc.getDir(), CString((dir + "/").c_str()));
    EXPECT_EQ(abc.getCRC(), 0x352441C2u);
    // The bytes 61, 62, 63 form one little-endian word, with zero for the missing fourth byte.
    EXPECT_EQ(abc.getChecksum(), 0x636261u);

    // A digest taken in two passes equals the one taken at once.
    std::string data(40000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 + 3);
    writeFile(dir + "/big", data);
    CFileInfo big;
    big.create(CString((dir + "/big").c_str()), 0);
    std::atomic<uint64_t> progress{0};
    const DWORD partial = big.getCRC(17000, false, nullptr, &progress);
    EXPECT_EQ(progress.load(), 17000u);
    // Carries on from byte 17000 to the end; passing true below starts over from the first byte.
    const DWORD whole = big.getCRC();
    EXPECT_NE(partial, whole);
    EXPECT_EQ(big.getCRC(0, true), whole);
    // 20001 is one more than a multiple of four, so the second pass has to resume in the middle of
    // a word.
    const DWORD sum = big.getChecksum(20001);
    EXPECT_EQ(big.getChecksum(), big.getChecksum(0, true));
    EXPECT_NE(sum, big.getChecksum());
}
