/*
 * Builds archives with CFileTar, reads them back with the free functions and compares bytes,
 * records and extracted trees. A second path bypasses the writer: rawArchive puts together header,
 * records and data by hand, so extraction can be fed offsets, sizes and counts the writer would
 * not produce. Both rest on one layout: a 520-byte header, one 780-byte record per entry, then the
 * file data in the same order. Calls return 0 for success and 1 for failure, and a failed
 * extraction may still leave files behind, which the tests list exactly.
 */
#include "FileTar.h"

#include "Platform/Utf.h"
#include "support/TestEnv.h"

#include "support/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

namespace fs = std::filesystem;

using testenv::readAll;
using testenv::writeFile;

namespace
{
std::wstring w(const std::string& s)
{
    return plat::utf8ToWide(s);
}

// Reads a little-endian number whatever the host's byte order. The casts keep bytes from 0x80 up
// from being sign-extended, and the top byte is widened first because shifting it by 24 as an int
// could reach the sign bit.
uint32_t u32(const std::string& s, size_t at)
{
    return static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8) |
           (static_cast<unsigned char>(s[at + 2]) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24);
}

void put32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

struct RawEntry
{
    std::wstring path;
    std::string data;
    bool folder = false;
    int64_t claimedSize = -1; // the record's size when it should lie
};

// An archive assembled byte by byte, so records can say whatever a hostile file says.
std::string rawArchive(const std::vector<RawEntry>& entries, std::optional<int32_t> claimedCount = {})
{
    // The comment field fills the first 512 bytes; count and magic follow at 512 and 516.
    std::string s(512, '\0');
    // A negative count keeps its bit pattern: -5 is stored as 0xFFFFFFFB.
    put32(s, static_cast<uint32_t>(claimedCount.value_or(static_cast<int32_t>(entries.size()))));
    put32(s, kTarMagic);
    // Data starts behind the records really present, even when the count in the header claims
    // another number.
    uint32_t offset = kTarHeaderSize + kTarRecordSize * static_cast<uint32_t>(entries.size());
    for (const RawEntry& e : entries)
    {
        std::string rec;
        put32(rec, offset);
        put32(rec, static_cast<uint32_t>(e.claimedSize >= 0 ? e.claimedSize
                                                            : static_cast<int64_t>(e.data.size())));
        std::string path = plat::wideToUtf16le(e.path);
        // Pads the path to its fixed field of 256 UTF-16 units. With offset and size (8 bytes),
        // the description (256) and the folder flag (4) a record comes to 780 bytes.
        path.resize(512, '\0');
        rec += path + std::string(256, '\0');
        put32(rec, e.folder ? 1 : 0);
        s += rec;
        // Moves on by the real length, so a false size in one record does not shift the data of
        // the next.
        offset += static_cast<uint32_t>(e.data.size());
    }
    for (const RawEntry& e : entries)
        s += e.data;
    return s;
}

// Folders get a final "/" to tell them from files. Sorting is needed because the iterator promises
// no order.
std::vector<std::string> listTree(const std::string& root)
{
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(root))
        out.push_back(fs::relative(e.path(), root).string() + (e.is_directory() ? "/" : ""));
    std::sort(out.begin(), out.end());
    return out;
}
} // namespace

TEST(FileTar, LayoutOfAFolderAndAFile)
{
    std::string base = testenv::makeTempDir("tar");
    fs::create_directory(base + "/sub");
    writeFile(base + "/sub/a.txt", "abc");
    CFileTar tar;
    tar.setBaseFolder(w(base).c_str());
    EXPECT_TRUE(tar.setComment("session backup"));
    EXPECT_EQ(0, tar.addFolder(L"sub", "the folder"));
    EXPECT_EQ(0, tar.addFile(L"sub\\a.txt", "three bytes"));
    std::string archive = testenv::makeTempDir("tar_out") + "/a.tar";
    ASSERT_EQ(0, tar.write(w(archive).c_str()));

    std::string s = readAll(archive);
    // 520 for the header, 2 * 780 for the records and 3 bytes of data.
    ASSERT_EQ(2083u, s.size());
    EXPECT_EQ("session backup", std::string(s.c_str()));
    EXPECT_EQ(2u, u32(s, 512));
    EXPECT_EQ(0x01AD8C12u, u32(s, 516));
    // The second record starts at 1300. Its data offset is 2080, directly behind the records,
    // because the folder before it has no data.
    EXPECT_EQ(2080u, u32(s, 520 + 780));
    EXPECT_EQ(3u, u32(s, 520 + 780 + 4));
    // The folder flag is the last field of a record, at 4 + 4 + 512 + 256 = 776.
    EXPECT_EQ(1u, u32(s, 520 + 776));
    EXPECT_EQ(0u, u32(s, 520 + 780 + 776));
    EXPECT_EQ("abc", s.substr(2080));

    TarEntry_S e;
    // Entries are numbered from 1, so 2 is the file.
    ASSERT_EQ(0, readTarEntry(w(archive).c_str(), &e, 2));
    EXPECT_EQ(L"sub\\a.txt", e.path);
    EXPECT_EQ("three bytes", e.description);
    ASSERT_EQ(0, readTarEntry(w(archive).c_str(), &e, 9)); // past the end: the last one
    EXPECT_EQ(L"sub\\a.txt", e.path);
    TarHeader_S h;
    ASSERT_EQ(0, readTarHeader(w(archive).c_str(), &h));
    EXPECT_EQ(2, h.count);
    EXPECT_EQ(1, readTarHeader(L"/no/such/archive", &h));
}

TEST(FileTar, SmallTreeRoundTripsByteForByte)
{
    std::string base = testenv::makeTempDir("tar");
    fs::create_directories(base + "/logs/2026");
    fs::create_directory(base + "/empty");
    // Covers an empty file, a single byte, two lengths one byte apart, and a longer file with a
    // non-ASCII name. The explicit length 3 keeps the tail, which would otherwise end at its first
    // zero byte.
    std::map<std::string, std::string> files = {
        {"zero.bin", ""},
        {"one.txt", "1"},
        {"logs/block.bin", std::string(8092, 'b')},
        {"logs/block1.bin", std::string(8093, 'c')},
        {"logs/2026/session \xc3\xa9.dat", std::string(20000, '\x5a') + std::string("\0\1\2", 3)},
    };
    for (auto& [name, data] : files)
        writeFile(base + "/" + name, data);

    CFileTar tar;
    tar.setBaseFolder(w(base + "/").c_str());
    // Parents come before their subfolders. The empty folder can reach the destination only
    // through its own record, as no file path mentions it.
    for (const char* folder : {"logs", "logs/2026", "empty"})
        ASSERT_EQ(0, tar.addFolder(w(folder).c_str(), ""));
    for (auto& [name, data] : files)
        ASSERT_EQ(0, tar.addFile(w(name).c_str(), "")) << name;
    std::string archive = testenv::makeTempDir("tar_out") + "/tree.tar";
    ASSERT_EQ(0, tar.write(w(archive).c_str()));

    // With and without a final separator the destination is the same.
    for (const char* suffix : {"", "/"})
    {
        std::string dest = testenv::makeTempDir("tar_dest");
        ASSERT_EQ(0, extractTar(w(archive).c_str(), w(dest + suffix).c_str()));
        EXPECT_EQ(listTree(base), listTree(dest));
        for (auto& [name, data] : files)
            EXPECT_EQ(data, readAll(dest + "/" + name)) << name;
    }
}

TEST(FileTar, LimitsAndChangedFiles)
{
    std::string base = testenv::makeTempDir("tar");
    writeFile(base + "/f.txt", "f");
    CFileTar tar;
    tar.setBaseFolder(w(base).c_str());
    // The field has 512 bytes and the text needs a closing zero, so 511 characters are the most it
    // takes.
    EXPECT_FALSE(tar.setComment(std::string(512, 'c').c_str()));
    EXPECT_TRUE(tar.setComment(std::string(511, 'c').c_str()));
    EXPECT_EQ(1, tar.addFile(L"missing.txt", ""));
    EXPECT_EQ(1, tar.addFile(L"", "")); // the base folder itself
    // The same holds for paths: 256 units including the closing zero leave 255 characters.
    EXPECT_EQ(1, tar.addFolder(std::wstring(256, L'p').c_str(), ""));
    // This folder does not exist on disk; unlike addFile, addFolder accepts it.
    EXPECT_EQ(0, tar.addFolder(std::wstring(255, L'p').c_str(), ""));
    // Starts at 1 because the folder above took the first of the 1024 places. The refused adds
    // took none.
    for (int i = 1; i < 1024; i++)
        ASSERT_EQ(0, tar.addFile(L"f.txt", ""));
    EXPECT_EQ(1, tar.addFile(L"f.txt", ""));
    EXPECT_EQ(1, tar.addFolder(L"more", ""));
    std::string full = testenv::makeTempDir("tar_out") + "/full.tar";
    ASSERT_EQ(0, tar.write(w(full).c_str()));
    TarHeader_S h;
    ASSERT_EQ(0, readTarHeader(w(full).c_str(), &h));
    EXPECT_EQ(1024, h.count);
    EXPECT_EQ(std::string(511, 'c'), h.comment);

    // A file that grows after its add keeps its recorded size; one that vanishes fails the write
    // while the entries after it stay where their records say.
    writeFile(base + "/grows.txt", "1234");
    writeFile(base + "/goes.txt", "5678");
    writeFile(base + "/last.txt", "last");
    CFileTar changing;
    changing.setBaseFolder(w(base).c_str());
    ASSERT_EQ(0, changing.addFile(L"grows.txt", ""));
    ASSERT_EQ(0, changing.addFile(L"goes.txt", ""));
    ASSERT_EQ(0, changing.addFile(L"last.txt", ""));
    // Now 9 bytes, but the record made by addFile says 4, and write copies only those.
    writeFile(base + "/grows.txt", "123456789");
    std::string out = testenv::makeTempDir("tar_out");
    ASSERT_EQ(0, changing.write(w(out + "/grow.tar").c_str()));
    std::string dest = testenv::makeTempDir("tar_dest");
    ASSERT_EQ(0, extractTar(w(out + "/grow.tar").c_str(), w(dest).c_str()));
    EXPECT_EQ("1234", readAll(dest + "/grows.txt"));
    EXPECT_EQ("last", readAll(dest + "/last.txt"));

    fs::remove(base + "/goes.txt");
    // The same object can be written again, and it opens the source files anew each time, so the
    // removed one is noticed here.
    EXPECT_EQ(1, changing.write(w(out + "/gone.tar").c_str()));
    EXPECT_EQ(1, changing.write(w(out + "/no/such/folder.tar").c_str()));
}

// Stored paths that leave the destination and records that promise more than the file holds.
TEST(FileTar, HostileArchivesStayInsideTheDestination)
{
    // The destination lies one level below root, so a file that climbs out by one step shows up in
    // the listing of root.
    std::string root = testenv::makeTempDir("tarh");
    std::string dest = root + "/dest";
    fs::create_directory(dest);
    // Archives are kept elsewhere, so that root lists only what extraction created.
    std::string in = testenv::makeTempDir("tarh_in");

    // Seven entries point outside, by "..", by an absolute path or by a drive, with either
    // separator. The two good ones come last to show that a refused entry does not end the
    // extraction, though the result is still 1.
    std::vector<RawEntry> entries = {
        {L"../evil1.txt", "bad"},
        {L"..\\evil2.txt", "bad"},
        {L"ok/../../evil3.txt", "bad"},
        {w(root + "/evil4.txt"), "bad"},
        {L"\\evil5.txt", "bad"},
        {L"C:\\evil6.txt", "bad"},
        {L"..", "", true},
        {L"fine", "", true},
        {L"fine/good.txt", "good"},
    };
    std::string archive = in + "/slip.tar";
    writeFile(archive, rawArchive(entries));
    EXPECT_EQ(1, extractTar(w(archive).c_str(), w(dest).c_str()));
    EXPECT_EQ((std::vector<std::string>{"dest/", "dest/fine/", "dest/fine/good.txt"}), listTree(root));
    EXPECT_EQ("good", readAll(dest + "/fine/good.txt"));

    struct Case
    {
        const char* what;
        std::string bytes;
        std::vector<std::string> tree; // what the destination holds afterwards
    };
    // 520 + 2 * 780 + 100 + 1 = 2181 bytes, with a.bin at 2080 and b.txt at 2180.
    std::string full = rawArchive({{L"a.bin", std::string(100, 'a')}, {L"b.txt", "b"}});
    // Cutting 50 bytes leaves 51 of a.bin and none of b.txt, yet both files are created. A record
    // that is itself cut creates nothing, and neither does a negative count.
    std::vector<Case> cases = {
        {"data cut short", full.substr(0, full.size() - 50), {"a.bin", "b.txt"}},
        {"records cut short", full.substr(0, 520 + 780 + 100), {"a.bin"}},
        {"size beyond the file", rawArchive({{L"big.bin", "xy", false, 0xFFFFFFF0}}), {"big.bin"}},
        {"count far beyond the records", rawArchive({{L"one.txt", "1"}}, 0x7FFFFFFF), {"one.txt"}},
        {"negative count", rawArchive({{L"one.txt", "1"}}, -5), {}},
        {"header cut short", std::string(100, '\0'), {}},
        {"empty file", "", {}},
    };
    for (auto& c : cases)
    {
        std::string path = in + "/case.tar";
        writeFile(path, c.bytes);
        std::string caseDest = testenv::makeTempDir("tarh_case");
        EXPECT_EQ(1, extractTar(w(path).c_str(), w(caseDest).c_str())) << c.what;
        EXPECT_EQ(c.tree, listTree(caseDest)) << c.what;
    }
    // A short copy is a failure, and never more than the record states is written.
    std::string path = in + "/short.tar";
    writeFile(path, full.substr(0, full.size() - 50));
    std::string shortDest = testenv::makeTempDir("tarh_short");
    // The cut removed only data, so both records can still be read, but a.bin comes up 49 bytes
    // short.
    EXPECT_EQ(1, extractTarEntry(w(path).c_str(), 1, w(shortDest + "/a.bin").c_str()));
    // A number past the end fails here, whereas readTarEntry falls back to the last entry.
    EXPECT_EQ(1, extractTarEntry(w(path).c_str(), 3, w(shortDest + "/x").c_str()));
    writeFile(path, full);
    // The complete archive replaces the partial a.bin left by the failed call.
    EXPECT_EQ(0, extractTarEntry(w(path).c_str(), 1, w(shortDest + "/a.bin").c_str()));
    EXPECT_EQ(std::string(100, 'a'), readAll(shortDest + "/a.bin"));
    EXPECT_EQ((std::vector<std::string>{"dest/", "dest/fine/", "dest/fine/good.txt"}), listTree(root));
}
