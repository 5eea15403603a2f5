/*
 * Builds zip archives in a temporary directory through createZip, zipAddFile, zipAddFolder and
 * closeZip, then judges the finished files from outside. The bytes are read at fixed offsets with
 * u16 and u32, the entries are listed by readWithMinizip, and the unzip program tests the archive
 * as a second, independent reader. The archive is read back after closeZip. The tests share no
 * state: they make their own directory and writer, and the numeric results of the calls (0, 1, 9,
 * 13) are part of what is checked.
 */
#include "zqZipWriter.h"

#include "support/Process.h"
#include "support/TestEnv.h"

#include "support/Files.h"

#include <gtest/gtest.h>

#include <minizip/unzip.h>

#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

using testenv::readAll;
using testenv::writeFile;

namespace
{
// Reads two bytes, low byte first, so 0x55 0x54 gives 0x5455. The index is not checked, so at + 1
// must lie inside the string.
uint32_t u16(const std::string& s, size_t at)
{
    // Plain char may be signed: without the casts a byte such as 0x86 would extend to 0xFFFFFF86
    // and spoil the upper bits.
    return static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8);
}

// Joins two 16-bit halves, low half first: bytes 86 A6 10 36 give 0xA686 and 0x3610, hence
// 0x3610A686.
uint32_t u32(const std::string& s, size_t at)
{
    return u16(s, at) | (u16(s, at + 2) << 16);
}

// Widens byte by byte without decoding UTF-8, so it suits ASCII paths only.
std::wstring w(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

struct ReadEntry
{
    std::string name;
    unz_file_info64 info;
    std::string data;
    // Comes from the local header, while info comes from the central directory, whose extra field
    // can be shorter.
    std::string localExtra;
};

// Everything minizip sees in the archive, in central-directory order.
std::vector<ReadEntry> readWithMinizip(const std::string& path)
{
    std::vector<ReadEntry> out;
    unzFile zf = unzOpen64(path.c_str());
    // An archive that cannot be opened looks like one without entries, so callers must check the
    // count.
    if (!zf)
        return out;
    // The end of the list and an error both stop the loop; a list cut short shows up in the
    // caller's count.
    for (int rc = unzGoToFirstFile(zf); rc == UNZ_OK; rc = unzGoToNextFile(zf))
    {
        ReadEntry e;
        // Zero-filled and passed one byte short, so the name stays terminated even if it fills the
        // buffer.
        char name[300] = {};
        unzGetCurrentFileInfo64(zf, &e.info, name, sizeof name - 1, nullptr, 0, nullptr, 0);
        e.name = name;
        EXPECT_EQ(UNZ_OK, unzOpenCurrentFile(zf));
        char extra[64];
        int n = unzGetLocalExtrafield(zf, extra, sizeof extra);
        e.localExtra.assign(extra, n > 0 ? static_cast<size_t>(n) : 0);
        char buf[4096];
        // The loop ends on 0 at the end of the data or on a negative error code, which the check
        // after it tells apart.
        while ((n = unzReadCurrentFile(zf, buf, sizeof buf)) > 0)
            e.data.append(buf, static_cast<size_t>(n));
        EXPECT_EQ(0, n);
        // minizip compares the checksum here, and only if the entry was read to its end.
        EXPECT_EQ(UNZ_OK, unzCloseCurrentFile(zf)) << "checksum of " << e.name;
        out.push_back(e);
    }
    unzClose(zf);
    return out;
}

bool unzipTestPasses(const std::string& path)
{
    // A failure is recorded here with the output of unzip, so callers may ignore the returned
    // value.
    auto r = testenv::runProcess({"unzip", "-t", path});
    EXPECT_EQ(0, r.exitCode) << r.output;
    return r.exitCode == 0;
}
} // namespace

TEST(ZipWriter, OneFileHasTheExactLayout)
{
    std::string dir = testenv::makeTempDir("zw");
    writeFile(dir + "/src.txt", "hello");
    std::string zip = dir + "/one.zip";
    zqZipWriter_C* z = nullptr;
    ASSERT_EQ(0, createZip(&z, w(zip).c_str()));
    ASSERT_EQ(0, zipAddFile(z, L"a.txt", w(dir + "/src.txt").c_str()));
    ASSERT_EQ(0, closeZip(z));

    std::string s = readAll(zip);
    // Local header 30, name 5, extra field 17 and data 5 make 57; central record 46 + 5 + 9 makes
    // 60; with the 22-byte end record that is 139. This must be an ASSERT because the reads below
    // index into the string.
    ASSERT_EQ(30u + 5 + 17 + 5 + 46 + 5 + 9 + 22, s.size());
    EXPECT_EQ(0x04034B50u, u32(s, 0));
    EXPECT_EQ(20u, u16(s, 4));
    EXPECT_EQ(0u, u16(s, 6));           // flags: the header was corrected, no data descriptor
    EXPECT_EQ(0u, u16(s, 8));           // stored
    EXPECT_EQ(0x3610A686u, u32(s, 14)); // CRC-32 of "hello"
    EXPECT_EQ(5u, u32(s, 18));
    EXPECT_EQ(5u, u32(s, 22));
    EXPECT_EQ(5u, u16(s, 26));
    EXPECT_EQ(17u, u16(s, 28));
    EXPECT_EQ("a.txt", s.substr(30, 5));
    // The extra field starts at 30 + 5 = 35: a 2-byte tag, a 2-byte length, then 13 bytes made of
    // one flag byte and three 4-byte times. Flag 7 marks all three times as present. The data
    // follows at 35 + 17 = 52.
    EXPECT_EQ(0x5455u, u16(s, 35));
    EXPECT_EQ(13u, u16(s, 37));
    EXPECT_EQ(7, s[39]);
    EXPECT_EQ("hello", s.substr(52, 5));

    size_t cd = 57;
    EXPECT_EQ(0x02014B50u, u32(s, cd));
    EXPECT_EQ(0x0B17u, u16(s, cd + 4));
    EXPECT_EQ(9u, u16(s, cd + 30));
    EXPECT_EQ(0u, u32(s, cd + 42)); // local header offset
    EXPECT_EQ("a.txt", s.substr(cd + 46, 5));

    size_t end = s.size() - 22;
    EXPECT_EQ(0x06054B50u, u32(s, end));
    EXPECT_EQ(1u, u16(s, end + 8));
    EXPECT_EQ(1u, u16(s, end + 10));
    // The central directory is 46 + 5 + 9 = 60 bytes long and starts at 57, so it ends at 117,
    // exactly where the end record begins.
    EXPECT_EQ(60u, u32(s, end + 12));
    EXPECT_EQ(57u, u32(s, end + 16));
    unzipTestPasses(zip);
}

TEST(ZipWriter, EntriesReadBackWithNamesOrderTimesAndAttributes)
{
    std::string dir = testenv::makeTempDir("zw");
    // Larger than a 16-bit size could express and than one 4096-byte read. As 31 is odd, the
    // pattern passes through all 256 byte values before it repeats.
    std::string big(70000, '\0');
    for (size_t i = 0; i < big.size(); i++)
        big[i] = static_cast<char>(i * 31 + 7);
    writeFile(dir + "/big.bin", big);
    writeFile(dir + "/doc.kml", "<kml/>");
    writeFile(dir + "/ro.txt", "r");
    chmod((dir + "/ro.txt").c_str(), 0444);
    // A program image: "MZ", and at the offset stored at byte 60 the "PE" signature.
    std::string exe(200, '\0');
    exe[0] = 'M', exe[1] = 'Z', exe[60] = 100, exe[100] = 'P', exe[101] = 'E';
    writeFile(dir + "/tool.exe", exe);
    struct timespec times[2] = {{1600000000, 0}, {1700000001, 0}}; // access, modification
    utimensat(AT_FDCWD, (dir + "/doc.kml").c_str(), times, 0);

    std::string zip = dir + "/many.zip";
    zqZipWriter_C* z = nullptr;
    ASSERT_EQ(0, createZip(&z, w(zip).c_str()));
    time_t before = time(nullptr);
    // The names are given in mixed forms on purpose: a folder without a slash gains one, "icon/"
    // does not get a second, and a backslash is stored as a forward slash.
    EXPECT_EQ(0, zipAddFolder(z, L"photo"));
    EXPECT_EQ(0, zipAddFile(z, L"photo\\doc.kml", w(dir + "/doc.kml").c_str()));
    EXPECT_EQ(0, zipAddFile(z, L"big.bin", w(dir + "/big.bin").c_str()));
    EXPECT_EQ(0, zipAddFile(z, L"Zeit_\u00e9\u00df.txt", w(dir + "/ro.txt").c_str()));
    EXPECT_EQ(0, zipAddFile(z, L"tool.exe", w(dir + "/tool.exe").c_str()));
    EXPECT_EQ(0, zipAddFolder(z, L"icon/"));
    time_t after = time(nullptr);
    ASSERT_EQ(0, closeZip(z));
    unzipTestPasses(zip);

    auto entries = readWithMinizip(zip);
    ASSERT_EQ(6u, entries.size());
    std::vector<std::string> names;
    for (auto& e : entries)
    {
        names.push_back(e.name);
        EXPECT_EQ(0u, e.info.compression_method) << e.name;
        EXPECT_EQ(0u, e.info.flag) << e.name; // no descriptor, no language-encoding flag
        EXPECT_EQ(0x0B17u, e.info.version) << e.name;
    }
    EXPECT_EQ((std::vector<std::string>{"photo/", "photo/doc.kml", "big.bin", "Zeit_\xc3\xa9\xc3\x9f.txt",
                                        "tool.exe", "icon/"}),
              names);
    EXPECT_EQ(big, entries[2].data);
    EXPECT_EQ("<kml/>", entries[1].data);

    // Folders: no data, the folder attributes, the clock's local reading counted as UTC.
    for (int i : {0, 5})
    {
        EXPECT_EQ(0u, entries[i].info.uncompressed_size);
        EXPECT_EQ(0x41C00010u, entries[i].info.external_fa);
        // The modification time sits after tag, length and flag byte: 2 + 2 + 1 = 5.
        uint32_t mtime = u32(entries[i].localExtra, 5);
        struct tm lb, la;
        localtime_r(&before, &lb);
        localtime_r(&after, &la);
        // A folder has no source file to take a time from, so its stamp must fall between the two
        // clock readings. In a zone two hours ahead of UTC it is 7200 larger than time() returned.
        EXPECT_GE(mtime, static_cast<uint32_t>(timegm(&lb)));
        EXPECT_LE(mtime, static_cast<uint32_t>(timegm(&la)));
    }

    // A file: its own times in the extended timestamp, its UTC modification time as the DOS stamp.
    const std::string& x = entries[1].localExtra;
    ASSERT_EQ(17u, x.size());
    EXPECT_EQ(0x5455u, u16(x, 0));
    EXPECT_EQ(1700000001u, u32(x, 5));
    EXPECT_EQ(1600000000u, u32(x, 9));
    tm_unz& d = entries[1].info.tmu_date;
    EXPECT_EQ(2023u, d.tm_year);
    EXPECT_EQ(10u, d.tm_mon); // November, counted from 0
    EXPECT_EQ(14u, d.tm_mday);
    EXPECT_EQ(22u, d.tm_hour);
    EXPECT_EQ(13u, d.tm_min);
    EXPECT_EQ(20u, d.tm_sec); // 21 s rounded down to the DOS two-second step

    // The upper 16 bits hold the Unix mode and the low byte the DOS attributes: 0x8180 is octal
    // 100600, and 0x20 is the archive bit.
    EXPECT_EQ(0x81800020u, entries[1].info.external_fa); // regular, owner read and write, archive
    EXPECT_EQ(0x81000021u, entries[3].info.external_fa); // read-only
    EXPECT_EQ(0x81C00020u, entries[4].info.external_fa); // owner execute for a program image
}

TEST(ZipWriter, FailedAddsAreReportedAndLeaveTheArchiveUsable)
{
    std::string dir = testenv::makeTempDir("zw");
    writeFile(dir + "/ok.txt", "fine");
    // A sparse file past 4 GiB cannot be described without ZIP64.
    {
        int fd = open((dir + "/huge.bin").c_str(), O_CREAT | O_WRONLY, 0644);
        // 4294967306 bytes exceed the largest 32-bit size, 4294967295, yet the file takes hardly
        // any disk space.
        ASSERT_EQ(0, ftruncate(fd, 0x100000000LL + 10));
        close(fd);
    }
    std::string zip = dir + "/errs.zip";
    zqZipWriter_C* z = nullptr;
    ASSERT_EQ(0, createZip(&z, w(zip).c_str()));

    struct Case
    {
        const char* what;
        int result;
        // Deferred so that the loop runs the failing call between two good ones. The lambdas
        // capture z, dir and longName by reference, so these must outlive the list.
        std::function<int()> add;
    };
    // The limit is 259 bytes: 260 fails here, a folder of 259 fails because its slash makes 260,
    // and a file name of 259 is accepted after the loop.
    std::wstring longName(260, L'n');
    std::vector<Case> cases = {
        {"missing source", 1, [&] { return zipAddFile(z, L"gone.txt", w(dir + "/gone.txt").c_str()); }},
        {"folder as source", 1, [&] { return zipAddFile(z, L"d", w(dir).c_str()); }},
        {"no source", 9, [&] { return zipAddFile(z, L"x", nullptr); }},
        {"name of 260 bytes", 9, [&] { return zipAddFile(z, longName.c_str(), w(dir + "/ok.txt").c_str()); }},
        {"folder name of 259 bytes plus slash", 9,
         [&] { return zipAddFolder(z, std::wstring(259, L'f').c_str()); }},
        {"empty folder name", 9, [&] { return zipAddFolder(z, L""); }},
        {"file past 4 GiB", 9, [&] { return zipAddFile(z, L"huge.bin", w(dir + "/huge.bin").c_str()); }},
        {"null archive", 9, [&] { return zipAddFile(nullptr, L"x", w(dir + "/ok.txt").c_str()); }},
    };
    for (auto& c : cases)
    {
        EXPECT_EQ(c.result, c.add()) << c.what;
        // The same name is added again in each round, so duplicates are accepted too.
        EXPECT_EQ(0, zipAddFile(z, L"ok.txt", w(dir + "/ok.txt").c_str())) << "after " << c.what;
    }
    EXPECT_EQ(0, zipAddFile(z, std::wstring(259, L'm').c_str(), w(dir + "/ok.txt").c_str()));

    // Once the directory is written, adds are refused with 13, but closeZip must still succeed.
    ASSERT_EQ(0, z->writeCentralDirectory());
    EXPECT_EQ(13, zipAddFile(z, L"late.txt", w(dir + "/ok.txt").c_str()));
    EXPECT_EQ(13, zipAddFolder(z, L"late"));
    EXPECT_EQ(0, closeZip(z));
    EXPECT_EQ(9, closeZip(nullptr));

    auto entries = readWithMinizip(zip);
    // Eight cases leave eight "ok.txt" entries, and the 259-byte name is the ninth; a failed add
    // must not leave an entry behind.
    ASSERT_EQ(cases.size() + 1, entries.size());
    for (size_t i = 0; i < cases.size(); i++)
        EXPECT_EQ("ok.txt", entries[i].name);
    unzipTestPasses(zip);
}

TEST(ZipWriter, CreationFailuresAndTheEmptyArchive)
{
    std::string dir = testenv::makeTempDir("zw");
    // Starts as a non-null junk value, so the null checks prove that a failed createZip resets the
    // pointer.
    zqZipWriter_C* z = reinterpret_cast<zqZipWriter_C*>(1);
    EXPECT_EQ(1, createZip(&z, w(dir + "/no/such/folder/a.zip").c_str()));
    EXPECT_EQ(nullptr, z);
    // Encryption is not offered: a password must not silently produce a plain archive.
    EXPECT_EQ(9, createZip(&z, w(dir + "/p.zip").c_str(), "secret"));
    EXPECT_EQ(nullptr, z);
    EXPECT_NE(0, access((dir + "/p.zip").c_str(), F_OK));

    ASSERT_EQ(0, createZip(&z, w(dir + "/empty.zip").c_str()));
    ASSERT_EQ(0, closeZip(z));
    std::string s = readAll(dir + "/empty.zip");
    // With no entries the file is the end record alone, and its total count at offset 10 is 0.
    ASSERT_EQ(22u, s.size());
    EXPECT_EQ(0x06054B50u, u32(s, 0));
    EXPECT_EQ(0u, u16(s, 10));
    // minizip cannot find an end record at offset 0; unzip reads it as an empty archive.
    auto r = testenv::runProcess({"unzip", "-t", dir + "/empty.zip"});
    EXPECT_NE(std::string::npos, r.output.find("zipfile is empty")) << r.output;
}
