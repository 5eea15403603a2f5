/*
 * Runs the path, listing, search and copy functions against real temporary folders. Each test
 * writes a few small files, calls the function and compares names, counts or file contents.
 * Results are expected in name order, which decides both the positions in a list and which of
 * several matches wins. The list object is reused between calls, so a listing has to replace what
 * it held before.
 */
#include "hxlFolderScan.h"
#include "hxlNameList.h"

#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{
CString wide(const std::string& s)
{
    return CString(plat::utf8ToWide(s));
}

TEST(hxlFolderScan, JoinPathPutsExactlyOneSeparatorBetweenAndOneAtTheEndOfAFolder)
{
    // One row gives the two parts, whether the result is to end as a folder, and the expected
    // path.
    struct Case_S
    {
        const wchar_t* folder;
        const wchar_t* name;
        bool asFolder;
        const wchar_t* expected;
    };
    // Separators of either kind are trimmed where the parts meet and at the end, then written as a
    // slash: "/a//" and "/b" have three between them and give "/a/b". A separator inside the name
    // stays, and an empty folder gives an empty path instead of a relative one.
    const Case_S cases[] = {
        {L"/a/", L"b", false, L"/a/b"},
        {L"/a", L"b/", false, L"/a/b"},
        {L"/a/", L"b", true, L"/a/b/"},
        {L"/a", L"b/", true, L"/a/b/"},
        {L"/a//", L"/b", false, L"/a/b"},
        {L"/a\\", L"b\\", true, L"/a/b/"},
        {L"/a", L"b/c.txt", false, L"/a/b/c.txt"},
        {L"", L"b", false, L""},
    };
    for (const Case_S& c : cases)
        EXPECT_EQ(joinPath(c.folder, c.name, c.asFolder), c.expected) << c.folder << L" + " << c.name;

    EXPECT_EQ(setPathBackslash(L"/a", true), L"/a/");
    EXPECT_EQ(setPathBackslash(L"/a/", true), L"/a/");
    EXPECT_EQ(setPathBackslash(L"/a/", false), L"/a");
    EXPECT_EQ(setPathBackslash(L"/a", false), L"/a");
}

TEST(hxlFolderScan, ListsSplitFilesFromFoldersAndSizeTheListToTheCount)
{
    const std::string dir = testenv::makeTempDir("scan");
    hxlNameList_C list;
    // The stale entry shows that a listing clears the list first, even when it finds nothing.
    list.add(L"stale", L"");
    EXPECT_EQ(listFiles(wide(dir), list), 0);
    EXPECT_EQ(list.getCount(), 0);
    EXPECT_EQ(list.getCapacity(), 0);

    fs::create_directory(dir + "/sub");
    // A dot in a folder's name must not make it count as a file.
    fs::create_directory(dir + "/other.d");
    testenv::writeFile(dir + "/b.txt", "1");
    testenv::writeFile(dir + "/a.png", "1");
    testenv::writeFile(dir + "/noext", "1");

    // b.txt was written first but a.png comes first in the list. The value beside a name is its
    // extension with the dot, or empty if it has none.
    EXPECT_EQ(listFiles(wide(dir), list), 3);
    EXPECT_EQ(list.getCapacity(), 3);
    EXPECT_EQ(list.getName(0), L"a.png");
    EXPECT_EQ(list.getValue(0), L".png");
    EXPECT_EQ(list.getName(2), L"noext");
    EXPECT_EQ(list.getValue(2), L"");
    EXPECT_EQ(list.getValue(3), L""); // beyond the end

    EXPECT_EQ(listSubfolders(wide(dir), list), 2);
    EXPECT_EQ(list.getName(0), L"other.d");
    EXPECT_EQ(list.getName(1), L"sub");
    // A missing folder counts as an empty one and clears the two names of the previous listing.
    EXPECT_EQ(listSubfolders(wide(dir + "/missing"), list), 0);
}

TEST(hxlFolderScan, NameListDoublesItsRoomFrom32)
{
    hxlNameList_C list;
    list.add(L"a", L"");
    EXPECT_EQ(list.getCapacity(), 32);
    // One entry is already there, so this adds 32 more; the 33rd no longer fits in 32 places and
    // the room doubles to 64.
    for (int i = 1; i < 33; ++i)
        list.add(L"x", L"");
    EXPECT_EQ(list.getCount(), 33);
    EXPECT_EQ(list.getCapacity(), 64);
    // Emptying takes the new room from its argument exactly, without going back to the starting
    // size of 32.
    list.removeAll(5);
    EXPECT_EQ(list.getCount(), 0);
    EXPECT_EQ(list.getCapacity(), 5);
}

TEST(hxlFolderScan, FindsAFileByNameWithOrWithoutExtensionTheLaterWinning)
{
    const std::string dir = testenv::makeTempDir("find");
    testenv::writeFile(dir + "/track.txt", "1");
    EXPECT_EQ(findFileInFolder(wide(dir), L"track"), wide(dir + "/track.txt"));
    EXPECT_EQ(findFileInFolder(wide(dir), L"track.txt"), wide(dir + "/track.txt"));
    // The comparison respects case, and the next check shows that the beginning of a name is not
    // enough.
    EXPECT_EQ(findFileInFolder(wide(dir), L"Track"), L"");
    EXPECT_EQ(findFileInFolder(wide(dir), L"trac"), L"");
    testenv::writeFile(dir + "/track", "1");
    // Both files now match "track". The one with the extension comes later in name order and
    // therefore wins.
    EXPECT_EQ(findFileInFolder(wide(dir), L"track"), wide(dir + "/track.txt"));

    EXPECT_EQ(findBinFile(wide(dir)), L"");
    testenv::writeFile(dir + "/a.bin", "1");
    testenv::writeFile(dir + "/b.BIN", "1");
    // The extension matches in either case, the later name wins again, and the result is the bare
    // name without the folder.
    EXPECT_EQ(findBinFile(wide(dir)), L"b.BIN");
}

TEST(hxlFolderScan, CopyProjectFilesTakesTheProjectFilesAndTheBinFileOnly)
{
    const std::string from = testenv::makeTempDir("from");
    const std::string to = testenv::makeTempDir("to");
    testenv::writeFile(from + "/obuser.obx", "obx");
    testenv::writeFile(from + "/obuser.poi", "poi");
    testenv::writeFile(from + "/extra.bin", "bin");
    testenv::writeFile(from + "/note.txt", "note");
    // An older file at the target shows that copying overwrites it.
    testenv::writeFile(to + "/obuser.poi", "old");

    copyProjectFiles(wide(from), wide(to));
    EXPECT_EQ(testenv::readAll(to + "/obuser.obx"), "obx");
    EXPECT_EQ(testenv::readAll(to + "/obuser.poi"), "poi");
    EXPECT_EQ(testenv::readAll(to + "/extra.bin"), "bin");
    EXPECT_FALSE(fs::exists(to + "/note.txt"));
}

} // namespace
