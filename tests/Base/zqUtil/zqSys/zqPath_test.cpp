/*
 * Checks the wide-character path layer against literal strings and a real temporary directory. The
 * text cases build paths and take them apart without touching the disk, and they accept both slash
 * directions. The status and file cases work inside a folder from testenv::makeTempDir, and
 * readBytes fetches file contents through a plain stream, so that what reached the disk is judged
 * apart from the functions that wrote it. In those tests the order counts: a folder is made,
 * filled, emptied and removed in turn, and later expectations rest on the state that earlier ones
 * left.
 */
#include "zqFileSys.h"
#include "zqPath.h"
#include "zqPathSet.h"
#include "zqString.h"

#include "Platform/Utf.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{
// The result is a temporary, so its c_str() may be used only within the same full expression
// unless the wstring is kept in a variable.
std::wstring wide(const std::string& s)
{
    return plat::utf8ToWide(s);
}

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string, the
// same as an empty file.
std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
} // namespace

TEST(zqStringPath, TrailingSeparatorAndAppends)
{
    struct Case
    {
        const wchar_t* text;
        // True takes one trailing separator off, false makes sure there is one, and an empty text
        // stays empty either way. An added separator is '/', while an existing backslash is kept;
        // "dir//" loses just one and becomes "dir/".
        bool remove;
        const wchar_t* expected;
    } cases[] = {
        {L"dir/", false, L"dir/"},   {L"", false, L""},       {L"dir", false, L"dir/"},
        {L"dir\\", false, L"dir\\"}, {L"dir/", true, L"dir"}, {L"dir\\", true, L"dir"},
        {L"dir//", true, L"dir/"},   {L"dir", true, L"dir"},  {L"", true, L""},
    };
    for (const auto& c : cases)
    {
        zqString_C s(c.text);
        s.setTrailingBackslash(c.remove);
        EXPECT_STREQ(s.c_str(), c.expected) << c.text << " " << c.remove;
    }

    // appendFolder ends the folder with a separator itself, which is why appendFileName can follow
    // directly: "/data/", then "sessions/", then "sess_1.db".
    zqString_C path(L"/data");
    path.setTrailingBackslash(false);
    EXPECT_STREQ(path.appendFolder(L"sessions"), L"/data/sessions/");
    EXPECT_STREQ(path.appendFileName(L"sess_1.db"), L"/data/sessions/sess_1.db");

    struct Name
    {
        const wchar_t* name;
        const wchar_t* extension;
        // When set, an extension the name already ends in is not added again; when clear,
        // "log.txt" with ".txt" becomes "log.txt.txt".
        bool check;
        const wchar_t* expected;
    } names[] = {
        {L"log", L".txt", true, L"d/log.txt"},
        {L"log.txt", L".txt", true, L"d/log.txt"},
        {L"log.txt", L".txt", false, L"d/log.txt.txt"},
        {L"log", nullptr, true, L"d/log"},
    };
    for (const auto& n : names)
    {
        zqString_C s(L"d/");
        EXPECT_STREQ(s.appendFileName(n.name, n.extension, n.check), n.expected);
    }
}

TEST(zqPath, TakesPathsApart)
{
    struct Case
    {
        const wchar_t* path;
        // Drops the name from its first dot on, unless that dot is the leading character: "a.b.c"
        // gives "a", but ".profile" stays whole.
        bool withoutExtension;
        const wchar_t* name;
        const wchar_t* folder;
    } cases[] = {
        {L"/x/a.b.c", true, L"a", L"/x/"},
        {L"/x/a.b.c", false, L"a.b.c", L"/x/"},
        {L"/home/.profile", true, L".profile", L"/home/"},
        {L"name.txt", true, L"name", L""},
        {L"C:\\dir\\f.txt", false, L"f.txt", L"C:\\dir\\"}, // stored Windows paths
        {L"mixed\\dir/f", false, L"f", L"mixed\\dir/"},
        {L"/x/folder/", false, L"", L"/x/folder/"},
    };
    for (const auto& c : cases)
    {
        zqPath_C path(c.path);
        const wchar_t* name = path.fileName(c.withoutExtension);
        ASSERT_NE(name, nullptr) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(path.folder(false), c.folder) << c.path;
        // The length includes the closing separator and is 0 for a bare name such as "name.txt".
        EXPECT_EQ(path.folderLength(false), static_cast<int>(std::wcslen(c.folder)));
    }
    // No path at all gives null, whereas a path that ends in a separator gives an empty name, so
    // callers have to tell the two apart.
    EXPECT_EQ(zqPath_C(L"").fileName(false), nullptr);
    EXPECT_EQ(zqPath_C(nullptr).fileName(false), nullptr);

    // Overlong parts are refused with null, not cut. A name of 511 characters still passes, and
    // the limit is on the part, as the whole path there has 514.
    const std::wstring longName(600, L'n');
    EXPECT_EQ(zqPath_C((L"/x/" + longName).c_str()).fileName(false), nullptr);
    EXPECT_EQ(zqPath_C((longName + L"/f").c_str()).folder(false), nullptr);
    const std::wstring edge(511, L'n');
    EXPECT_NE(zqPath_C((L"/x/" + edge).c_str()).fileName(false), nullptr);
}

TEST(zqPath, AnswersFromTheFileStatus)
{
    const std::string dir = testenv::makeTempDir("path");
    const std::string file = dir + "/lap.bin";
    // The temporary stream dies at the end of this statement, which flushes and closes the file
    // before its size is asked for.
    std::ofstream(file, std::ios::binary) << std::string(1234, 'z');

    const zqPath_C f(wide(file).c_str());
    EXPECT_TRUE(f.isFile());
    EXPECT_FALSE(f.isFolder());
    EXPECT_EQ(f.fileSize(), 1234u);
    // One is added for the separator. dir.size() counts UTF-8 bytes and folderLength wide
    // characters, so the two agree as long as the temporary path is ASCII.
    EXPECT_EQ(f.folderLength(true), static_cast<int>(dir.size()) + 1);
    EXPECT_EQ(plat::wideToUtf8(f.folder(true)), dir + "/");

    const zqPath_C d(wide(dir).c_str());
    EXPECT_TRUE(d.isFolder());
    EXPECT_FALSE(d.isFile());
    EXPECT_EQ(d.fileSize(), 0u);
    // With true the path has to name an existing file; a directory gives -1 and an empty text,
    // even though it has a parent.
    EXPECT_EQ(d.folderLength(true), -1);
    EXPECT_STREQ(d.folder(true), L"");

    const zqPath_C missing(wide(dir + "/none.bin").c_str());
    EXPECT_FALSE(missing.isFile());
    EXPECT_FALSE(missing.isFolder());
    EXPECT_EQ(missing.fileSize(), 0u);
    EXPECT_EQ(missing.folderLength(true), -1);
    EXPECT_FALSE(missing.isHidden() || missing.isReadOnly() || missing.isSystem());

    EXPECT_TRUE(zqString_C(wide(file).c_str()).isFile());
    EXPECT_FALSE(zqString_C(wide(file).c_str()).isFolder());
    EXPECT_TRUE(zqString_C(wide(dir).c_str()).isFolder());
    EXPECT_FALSE(zqString_C().isFile());
}

TEST(zqFileSys, FoldersAndFiles)
{
    const std::string dir = testenv::makeTempDir("fs");
    const std::wstring sub = wide(dir + "/sessions");
    EXPECT_FALSE(createFolder(wide(dir + "/a/b").c_str())); // the parent is missing
    EXPECT_TRUE(createFolder(sub.c_str()));
    // A folder that is already there counts as failure, so false does not mean that the folder is
    // absent.
    EXPECT_FALSE(createFolder(sub.c_str()));
    EXPECT_TRUE(zqPath_C(sub.c_str()).isFolder());

    const std::wstring file = sub + L"/sess_\u00e9.db"; // non-ASCII names reach the disk as UTF-8
    FILE* out = openFileW(file.c_str(), L"wb");
    ASSERT_NE(out, nullptr);
    std::fputs("AB", out);
    EXPECT_TRUE(closeFile(out));
    // The name is spelled here as the raw bytes C3 A9, so the check does not depend on the
    // conversion openFileW used. The file was closed first because "AB" could otherwise still sit
    // in the stream's buffer.
    EXPECT_EQ(readBytes(dir + "/sessions/sess_\xC3\xA9.db"), "AB");

    FILE* in = openFileW(file.c_str(), L"rb");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(readCharA(in), 'A');
    EXPECT_EQ(readCharA(in), 'B');
    EXPECT_EQ(readCharA(in), EOF);
    closeFile(in);

    // removeFolder succeeds only once deleteFileW has emptied the folder, and deleting the same
    // file twice fails the second time.
    EXPECT_FALSE(removeFolder(sub.c_str())); // not empty
    EXPECT_FALSE(deleteFileW(sub.c_str()));  // a folder is no file
    EXPECT_TRUE(deleteFileW(file.c_str()));
    EXPECT_FALSE(deleteFileW(file.c_str()));
    EXPECT_TRUE(removeFolder(sub.c_str()));
    EXPECT_FALSE(zqPath_C(sub.c_str()).isFolder());

    EXPECT_EQ(openFileW(wide(dir + "/no/such.txt").c_str(), L"rb"), nullptr);
    EXPECT_EQ(openFileW(nullptr, L"rb"), nullptr);
    EXPECT_FALSE(closeFile(nullptr));
    EXPECT_FALSE(createFolder(L""));
}

TEST(zqFileSys, Utf16leStreamsCarryAByteOrderMark)
{
    const std::string dir = testenv::makeTempDir("fs");
    const std::wstring path = wide(dir + "/cmdLog.cmd");
    FILE* out = openFileW(path.c_str(), L"w+,ccs=UTF-16LE");
    ASSERT_NE(out, nullptr);
    std::fputws(L"A\u00e9\n", out);
    closeFile(out);
    // The explicit length is needed because the text holds zero bytes: 2 for the mark and 2 each
    // for 'A', U+00E9 and the line feed. The literal is split after \xFE, since the 'A' would
    // otherwise be read as another hex digit.
    EXPECT_EQ(readBytes(dir + "/cmdLog.cmd"), std::string("\xFF\xFE"
                                                          "A\0\xE9\0\n\0",
                                                          8));

    // Appending to a file that has content adds no second mark.
    out = openFileW(path.c_str(), L"a,ccs=UNICODE");
    ASSERT_NE(out, nullptr);
    std::fputws(L"B", out);
    closeFile(out);
    // The 8 bytes from before plus 2 for 'B'; a second mark would make it 12.
    EXPECT_EQ(readBytes(dir + "/cmdLog.cmd").size(), 10u);

    FILE* in = openFileW(path.c_str(), L"r,ccs=UTF-16LE");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(readCharW(in), static_cast<wint_t>(L'A')); // the mark is skipped
    EXPECT_EQ(readCharW(in), static_cast<wint_t>(0xE9));
    EXPECT_EQ(readCharW(in), static_cast<wint_t>(L'\n'));
    EXPECT_EQ(readCharW(in), static_cast<wint_t>(L'B'));
    EXPECT_EQ(readCharW(in), WEOF);
    closeFile(in);

    const std::wstring fresh = wide(dir + "/fresh.log");
    // A blank after the comma is accepted, and a new file gets its mark even when no text is
    // written before the close.
    out = openFileW(fresh.c_str(), L"a, ccs=UTF-16LE");
    ASSERT_NE(out, nullptr);
    closeFile(out);
    EXPECT_EQ(readBytes(dir + "/fresh.log"), "\xFF\xFE");
}

TEST(zqFileSys, ModuleFolderAndClock)
{
    const std::wstring folder = getModuleFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), L'/');
    // Ties the test to its executable, which must be called test_core and lie in the folder
    // reported.
    EXPECT_TRUE(zqPath_C((folder + L"test_core").c_str()).isFile());
    const int64_t t0 = getClockTicks();
    // volatile keeps the loop from being optimized away, so the clock has time to move; the check
    // itself only demands that it does not run backwards.
    volatile double x = 0;
    for (int i = 0; i < 2000000; ++i)
        x = x + i;
    EXPECT_GE(getClockTicks(), t0);
}

TEST(zqPathSet, JoinsBelowTheFourthPath)
{
    zqPathSet_C paths;
    // Indexes count from zero: 2 is what third() returns and 3 the root that join() builds on.
    // Setting index 9 disturbs neither.
    paths.set(2, L"/third");
    paths.set(3, L"/root/");
    paths.set(9, L"/ignored");
    EXPECT_STREQ(paths.third(), L"/third");
    EXPECT_STREQ(paths.join(L"maps", L"a.png"), L"/root/maps/a.png");
    EXPECT_STREQ(paths.join(nullptr, L"a.png"), L"/root/a.png");
    EXPECT_STREQ(paths.join(L"maps", nullptr), L"/root/maps/");
}

TEST(zqPath, PlainFileNamesStayInsideTheirFolder)
{
    const struct
    {
        // Refused are the empty name, a lone dot, two dots in a row even inside a name, both
        // slashes and control characters. A leading dot and non-ASCII letters are fine.
        const wchar_t* name;
        bool plain;
    } cases[] = {
        {L"TrackFile_3", true}, {L"sess_12.db", true},  {L".hidden", true}, {L"a.b.c", true},
        {L"", false},           {L".", false},          {L"..", false},     {L"a..b", false},
        {L"a/b", false},        {L"a\\b", false},       {L"../x", false},   {L"tab\there", false},
        {L"del\x7F", false},    {L"Stra\u00dfe", true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(zqIsPlainFileName(c.name), c.plain) << plat::wideToUtf8(c.name);
        // The same names as UTF-8 must get the same answer, including bytes above 0x7F, which are
        // negative where char is signed.
        EXPECT_EQ(zqIsPlainFileName(plat::wideToUtf8(c.name).c_str()), c.plain) << plat::wideToUtf8(c.name);
    }
    // The cast picks the wide overload; a bare nullptr would fit both.
    EXPECT_FALSE(zqIsPlainFileName(static_cast<const wchar_t*>(nullptr)));
}
