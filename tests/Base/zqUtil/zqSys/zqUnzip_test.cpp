/*
 * Exercises the archive reader from opening to the files on disk. Archives come from the program's
 * own writer, from minizip, from the zip command or from patched bytes; they are opened by path,
 * descriptor or memory and unpacked to a folder, a buffer or a descriptor. Besides the result
 * codes, the tests compare the bytes and folder trees left behind, because a refused item must
 * leave nothing. The usual order is open, set the base folder, query an item by index, unpack it
 * and close. lastZipResult is shared state that later calls overwrite, so it is read right after
 * the call it belongs to.
 */
#include "zqUnzip.h"
#include "zqZipWriter.h"

#include "support/TestEnv.h"

#include "support/FileSizeLimit.h"
#include "support/Files.h"
#include "support/LeBytes.h"
#include "support/Process.h"
#include "support/RawZip.h"

#include <gtest/gtest.h>

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

using testenv::readAll;
using testenv::writeFile;

namespace
{
// Widens byte by byte, which is right for ASCII only; names with other characters are written as
// wide literals in the tests.
std::wstring w(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

// A FILETIME counts steps of 100 nanoseconds from 1601. The constant is the distance to 1970 in
// those steps, and ten million of them make a second. The subtraction is unsigned, so the result
// holds for times from 1970 on.
int64_t unixOf(const FILETIME& ft)
{
    uint64_t t = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<int64_t>((t - 116444736000000000ULL) / 10000000ULL);
}

struct Item
{
    std::string name;
    std::string data;
    // Raw extra-field blocks for the local header; makeZip writes none into the central directory.
    std::string localExtra = {};
    // 0 stores the data unchanged, which the tests that patch bytes in the archive depend on;
    // Z_DEFLATED compresses it.
    int method = 0;
};

// Archives with whatever names and extra fields a test needs, written by minizip's own writer.
void makeZip(const std::string& path, const std::vector<Item>& items, uLong dosDate = 0x5A8E6A4B)
{
    zipFile zf = zipOpen64(path.c_str(), 0);
    // A failed ASSERT only leaves this helper, not the test that called it, so the first sign of
    // trouble may be followed by others from the caller.
    ASSERT_NE(nullptr, zf);
    for (const Item& it : items)
    {
        zip_fileinfo fi = {};
        fi.dosDate = dosDate;
        // minizip wants this checksum for encryption only. With the null password it works out the
        // stored one itself while the data is written.
        uLong crc =
            crc32(0, reinterpret_cast<const Bytef*>(it.data.data()), static_cast<uInt>(it.data.size()));
        // The negative window size asks for bare deflate data without a zlib header, the form zip
        // entries hold.
        ASSERT_EQ(ZIP_OK, zipOpenNewFileInZip3(zf, it.name.c_str(), &fi, it.localExtra.data(),
                                               static_cast<uInt>(it.localExtra.size()), nullptr, 0, nullptr,
                                               it.method, it.method ? 6 : 0, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                               Z_DEFAULT_STRATEGY, nullptr, crc));
        ASSERT_EQ(ZIP_OK, zipWriteInFileInZip(zf, it.data.data(), static_cast<unsigned>(it.data.size())));
        ASSERT_EQ(ZIP_OK, zipCloseFileInZip(zf));
    }
    ASSERT_EQ(ZIP_OK, zipClose(zf, nullptr));
}

// Folders get a closing slash and the list is sorted, as a directory is walked in no fixed order.
// A single comparison then finds missing and surplus entries alike. The root has to exist, or the
// iterator throws.
std::vector<std::string> listTree(const std::string& root)
{
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(root))
        out.push_back(fs::relative(e.path(), root).string() + (e.is_directory() ? "/" : ""));
    std::sort(out.begin(), out.end());
    return out;
}

// The archive with its end record replaced by ZIP64 end records that claim `claimed` entries;
// minizip takes the claim as long as both counts in the record agree.
std::string withClaimedCount(const std::string& zip, uint64_t claimed)
{
    const size_t end = zip.size() - 22; // an end record without comment
    // Goes through uint8_t because a signed char of 0x80 or more would smear its sign over the
    // higher bytes.
    auto le32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(zip[at]) | static_cast<uint8_t>(zip[at + 1]) << 8 |
                                     static_cast<uint8_t>(zip[at + 2]) << 16 |
                                     static_cast<uint32_t>(static_cast<uint8_t>(zip[at + 3])) << 24);
    };
    // The old end record holds the size and offset of the central directory at 12 and 16. Both are
    // carried over, so the real entries can still be found.
    const uint32_t centralSize = le32(end + 12), centralOffset = le32(end + 16);
    testenv::LeBytes tail;
    // The ZIP64 end record takes 56 bytes; its size field leaves out the first 12, hence 44.
    tail.put<uint32_t>(0, 0x06064b50).put<uint64_t>(4, 44).put<uint16_t>(12, 45).put<uint16_t>(14, 45);
    tail.put<uint64_t>(24, claimed).put<uint64_t>(32, claimed);
    tail.put<uint64_t>(40, centralSize).put<uint64_t>(48, centralOffset);
    // The locator follows at 56 and points to where the ZIP64 record starts, which is where the
    // old end record was cut off.
    tail.put<uint32_t>(56, 0x07064b50).put<uint64_t>(64, end).put<uint32_t>(72, 1);
    // The plain end record comes last, from 76 to 98. Its counts, size and offset are all ones,
    // the mark that sends a reader to the ZIP64 record for the real values.
    tail.put<uint32_t>(76, 0x06054b50).put<uint16_t>(84, 0xFFFF).put<uint16_t>(86, 0xFFFF);
    tail.put<uint32_t>(88, 0xFFFFFFFF).put<uint32_t>(92, 0xFFFFFFFF).put<uint16_t>(96, 0);
    return zip.substr(0, end) + std::string(tail.bytes().begin(), tail.bytes().end());
}

// Each byte follows from its position, so data taken from a wrong offset shows. The product alone
// would repeat every 256 bytes; the shifted term makes neighbouring blocks differ.
std::string patterned(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++)
        s[i] = static_cast<char>((i * 131) ^ (i >> 7));
    return s;
}
} // namespace

TEST(Unzip, OurArchiveUnpacksIntoTheBaseFolder)
{
    std::string dir = testenv::makeTempDir("uz");
    writeFile(dir + "/a.txt", "alpha");
    writeFile(dir + "/big.bin", patterned(40000));
    // Access time comes first, then modification time. They differ so that a mix-up of the two
    // would show.
    struct timespec times[2] = {{1600000000, 0}, {1700000000, 0}};
    utimensat(AT_FDCWD, (dir + "/a.txt").c_str(), times, 0);
    std::string zip = dir + "/pack.zip";
    zqZipWriter_C* z = nullptr;
    ASSERT_EQ(0, createZip(&z, w(zip).c_str()));
    ASSERT_EQ(0, zipAddFolder(z, L"dir"));
    ASSERT_EQ(0, zipAddFolder(z, L"dir/sub/deeper"));
    // The name goes in with a backslash and is expected back below as dir/a.txt.
    ASSERT_EQ(0, zipAddFile(z, L"dir\\a.txt", w(dir + "/a.txt").c_str()));
    ASSERT_EQ(0, zipAddFile(z, L"new/big.bin", w(dir + "/big.bin").c_str()));
    ASSERT_EQ(0, zipAddFile(z, L"\u00e9t\u00e9.txt", w(dir + "/a.txt").c_str()));
    // The central directory stands at the end of an archive, so the file can be opened for reading
    // only after this.
    ASSERT_EQ(0, closeZip(z));

    // Relative targets are resolved against the base folder; the process's current folder must be
    // the same before and after.
    std::string cwdBefore = fs::current_path().string();
    ZipHandle_S* h = openZip(w(zip).c_str(), nullptr);
    ASSERT_NE(nullptr, h);
    EXPECT_TRUE(isZipHandle(h));
    ZipEntry_S e;
    // Index -1 asks about the archive as a whole: index then holds the number of entries, so 0 to
    // 4 are valid here, and 5 and -2 are refused.
    ASSERT_EQ(0u, getZipItem(h, -1, &e));
    EXPECT_EQ(5, e.index);
    EXPECT_EQ(L"", std::wstring(e.name));
    EXPECT_EQ(ZR_ARGS, getZipItem(h, 5, &e));
    EXPECT_EQ(ZR_ARGS, lastZipResult);
    EXPECT_EQ(ZR_ARGS, getZipItem(h, -2, &e));

    std::string out = dir + "/out";
    // The folder does not exist yet; unpacking creates it.
    ASSERT_EQ(0u, setUnzipBaseDir(h, w(out).c_str()));
    std::vector<std::wstring> names;
    for (int i = 0; i < 5; i++)
    {
        ASSERT_EQ(0u, getZipItem(h, i, &e)) << i;
        EXPECT_EQ(i, e.index);
        names.push_back(e.name);
        EXPECT_EQ(0u, unzipItem(h, i, e.name)) << i;
    }
    EXPECT_EQ((std::vector<std::wstring>{L"dir/", L"dir/sub/deeper/", L"dir/a.txt", L"new/big.bin",
                                         L"\u00e9t\u00e9.txt"}),
              names);
    // "new/" and "dir/sub/" have no entries of their own in the archive; they are made as parents
    // of what lies below them.
    EXPECT_EQ((std::vector<std::string>{"dir/", "dir/a.txt", "dir/sub/", "dir/sub/deeper/", "new/",
                                        "new/big.bin", "\xc3\xa9t\xc3\xa9.txt"}),
              listTree(out));
    struct stat st; // before reading, which moves the access time
    ASSERT_EQ(0, stat((out + "/dir/a.txt").c_str(), &st));
    EXPECT_EQ(1700000000, st.st_mtime);
    EXPECT_EQ(1600000000, st.st_atime);
    EXPECT_EQ("alpha", readAll(out + "/dir/a.txt"));
    EXPECT_EQ(patterned(40000), readAll(out + "/new/big.bin"));

    // Attributes and times of the entries, and the times given to the unpacked file.
    ASSERT_EQ(0u, getZipItem(h, 0, &e));
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY), e.attr);
    ASSERT_EQ(0u, getZipItem(h, 2, &e));
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE), e.attr);
    // Both sizes are 5 because the entry is stored, not deflated.
    EXPECT_EQ(5, e.uncompressedSize);
    EXPECT_EQ(5, e.compressedSize);
    EXPECT_EQ(1700000000, unixOf(e.mtime));
    EXPECT_EQ(1600000000, unixOf(e.atime));

    EXPECT_EQ(0u, closeUnzip(h));
    EXPECT_EQ(cwdBefore, fs::current_path().string());
}

TEST(Unzip, MemoryAndHandleSourcesAndTargets)
{
    std::string dir = testenv::makeTempDir("uz");
    std::string zip = dir + "/m.zip";
    std::string big = patterned(40000);
    makeZip(zip, {{"small.txt", "tiny"}, {"big.bin", big, "", Z_DEFLATED}});
    std::string bytes = readAll(zip);

    ZipHandle_S* h = openZipMemory(bytes.data(), bytes.size(), nullptr);
    ASSERT_NE(nullptr, h);
    std::vector<char> buf(16384);
    std::string got;
    // 40000 bytes through a buffer of 16384: two full buffers with more to come, then the rest.
    DWORD expected[] = {ZR_MORE, ZR_MORE, ZR_OK};
    for (DWORD rc : expected)
    {
        // Calling again with the same index goes on where the last call stopped.
        ASSERT_EQ(rc, unzipItemToMemory(h, 1, buf.data(), buf.size()));
        // The call does not say how much it wrote, so the length of the last piece comes from the
        // known total: 40000 - 32768 = 7232.
        got.append(buf.data(), got.size() + buf.size() <= big.size() ? buf.size() : big.size() - got.size());
    }
    EXPECT_EQ(big, got);
    EXPECT_EQ(0, memcmp(buf.data(), big.data() + 32768, 7232));
    // Zeroed first, so that the four bytes of the item read as a terminated text.
    char small[16] = {};
    EXPECT_EQ(ZR_OK, unzipItemToMemory(h, 0, small, sizeof small));
    EXPECT_STREQ("tiny", small);
    EXPECT_EQ(ZR_ARGS, unzipItemToMemory(h, 2, small, sizeof small));
    closeUnzip(h);

    // An archive that starts part-way into an open descriptor, extracted to another descriptor.
    std::string padded = dir + "/padded.bin";
    writeFile(padded, "PREFIX" + bytes);
    int in = open(padded.c_str(), O_RDONLY);
    // 6 is the length of "PREFIX". Offsets inside the archive count from its own start, so the
    // reader has to add the position at which it was handed the descriptor.
    ASSERT_EQ(6, lseek(in, 6, SEEK_SET));
    h = openZipHandle(in, nullptr);
    ASSERT_NE(nullptr, h);
    int out = open((dir + "/copy.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_EQ(0u, unzipItemToHandle(h, 1, out));
    close(out);
    EXPECT_EQ(big, readAll(dir + "/copy.bin"));
    closeUnzip(h);
    EXPECT_NE(-1, fcntl(in, F_GETFD)) << "a descriptor the caller gave stays open";
    close(in);
}

TEST(Unzip, FindTimesAndMessages)
{
    std::string dir = testenv::makeTempDir("uz");
    std::string zip = dir + "/f.zip";
    // An extended timestamp with only the modification time.
    std::string ut = std::string("UT\x05\x00\x01", 5) + std::string("\x00\xf1\x53\x65", 4); // 1700000000
    // The block has 5 bytes: a flag for the modification time, then the seconds with the low byte
    // first, 0x6553F100 or 1700000000. Its pieces are built with explicit lengths because they
    // contain zero bytes.
    makeZip(zip, {{"Track/Map.kml", "<kml/>", ut}, {"readme", "r"}});
    ZipHandle_S* h = openZip(w(zip).c_str(), nullptr);
    ASSERT_NE(nullptr, h);

    int index = 7;
    ZipEntry_S e;
    EXPECT_EQ(0u, findZipItem(h, L"readme", false, &index, &e));
    EXPECT_EQ(1, index);
    EXPECT_EQ(L"readme", std::wstring(e.name));
    // A miss still writes its outputs: index becomes -1 and the entry is reset, so values from the
    // hit before cannot be taken for a result.
    EXPECT_EQ(ZR_NOTFOUND, findZipItem(h, L"track/map.KML", false, &index, &e));
    EXPECT_EQ(-1, index);
    EXPECT_EQ(-1, e.index);
    EXPECT_EQ(0, e.uncompressedSize);
    EXPECT_EQ(0u, findZipItem(h, L"track/map.KML", true, &index, &e));
    EXPECT_EQ(0, index);
    EXPECT_EQ(1700000000, unixOf(e.mtime));
    // The other two stay the DOS stamp, read as local time.
    struct tm t = {};
    // A DOS date packs 7 bits of year from 1980, 4 of month and 5 of day. tm_year counts from
    // 1900, hence the 80, and tm_mon from 0, hence the 1 taken off. Seconds are stored halved: the
    // low five bits of 0x6A4B are 11, which means 22.
    t.tm_year = (0x5A8E >> 9) + 80, t.tm_mon = ((0x5A8E >> 5) & 15) - 1, t.tm_mday = 0x5A8E & 31;
    t.tm_hour = (0x6A4B >> 11) & 31, t.tm_min = (0x6A4B >> 5) & 63, t.tm_sec = 2 * (0x6A4B & 31);
    // The stamp does not tell whether daylight saving applied, so mktime is left to decide.
    t.tm_isdst = -1;
    EXPECT_EQ(static_cast<int64_t>(mktime(&t)), unixOf(e.atime));
    EXPECT_EQ(unixOf(e.atime), unixOf(e.ctime));
    closeUnzip(h);

    wchar_t text[8];
    // The return value is the full length of the message, although a buffer of 8 takes just 7
    // characters and the terminator. A null buffer can thus be used to ask for the length.
    EXPECT_EQ(29, formatZipMessage(ZR_NOTFOUND, text, 8));
    EXPECT_EQ(L"File no", std::wstring(text));
    EXPECT_EQ(7, formatZipMessage(ZR_OK, nullptr, 0));
    EXPECT_EQ(23, formatZipMessage(0x123, nullptr, 0)); // "unknown zip result code"
    // Code 1 stands for "the last result", so the text has to come from the value planted here.
    lastZipResult = ZR_CORRUPT;
    wchar_t full[64];
    formatZipMessage(1, full, 64);
    EXPECT_EQ(L"Zipfile is corrupt or not a zipfile", std::wstring(full));

    EXPECT_EQ(ZR_ARGS, getZipItem(nullptr, 0, &e));
    // This object has no archive behind it, so its kind must be checked before anything else in it
    // is used.
    ZipHandle_S other;
    other.kind = 2;
    EXPECT_EQ(ZR_ZMODE, unzipItem(&other, 0, L"x"));
    EXPECT_FALSE(isZipHandle(&other));
    EXPECT_FALSE(isZipHandle(nullptr));
}

TEST(Unzip, EncryptedItemsAreNotUnpackedAsGarbage)
{
    std::string dir = testenv::makeTempDir("uz");
    std::string zip = dir + "/p.zip";
    makeZip(zip, {{"secret.txt", "0123456789abcdefghij"}});
    // Mark the item encrypted in both headers; the installed minizip has no decryption, so no
    // password can open it, and nothing may be written for it.
    std::string bytes = readAll(zip);
    // Bit 0 of the general flags marks encryption. They stand at byte 6 of a local header, and the
    // first one starts the file; in the central header they stand at byte 8.
    bytes[6] |= 1;
    size_t central = bytes.find(std::string("PK\x01\x02", 4));
    ASSERT_NE(std::string::npos, central);
    bytes[central + 8] |= 1;
    writeFile(zip, bytes);
    char buf[64] = {};
    for (const char* password : {static_cast<const char*>(nullptr), "any"})
    {
        ZipHandle_S* h = openZip(w(zip).c_str(), password);
        ASSERT_NE(nullptr, h);
        EXPECT_EQ(ZR_PASSWORD, unzipItemToMemory(h, 0, buf, sizeof buf));
        setUnzipBaseDir(h, w(dir + "/out").c_str());
        EXPECT_EQ(ZR_PASSWORD, unzipItem(h, 0, L"secret.txt"));
        closeUnzip(h);
    }
    // The buffer is still all zeros, so neither attempt let stored bytes through.
    EXPECT_EQ("", std::string(buf));
}

// Hostile archives: nothing may appear outside the target folder, the current folder stays.
TEST(Unzip, HostileArchivesAreRefusedWithoutTouchingAnythingOutside)
{
    std::string root = testenv::makeTempDir("uzh");
    std::string target = root + "/target";
    // The archives lie in a directory of their own, so that a listing of root shows only what
    // unpacking made.
    std::string archives = testenv::makeTempDir("uzh_in");
    std::string cwdBefore = fs::current_path().string();

    // Climbs with either slash, an absolute path, drive prefixes and a network path.
    // "ok/../evil8.txt" would end up inside the folder, yet one ".." part is enough to refuse it.
    // The absolute name points into root, where a stray file would show up in the listing.
    std::vector<std::string> slipNames = {
        "../evil1.txt",         "a/../../evil2.txt", "..\\evil3.txt",
        "a\\..\\..\\evil4.txt", root + "/evil5.txt", "C:\\evil6.txt",
        "C:evil7.txt",          "ok/../evil8.txt",   "..",
        "\\\\server\\evil9",    "../evildir/",
    };
    std::vector<Item> items;
    for (auto& n : slipNames)
        items.push_back({n, "bad"});
    items.push_back({"fine/ok.txt", "good"});
    items.push_back({"win\\made\\ok.txt", "windows"}); // backslashes of a Windows-made archive
    std::string slip = archives + "/slip.zip";
    makeZip(slip, items);

    ZipHandle_S* h = openZip(w(slip).c_str(), nullptr);
    ASSERT_NE(nullptr, h);
    ASSERT_EQ(0u, setUnzipBaseDir(h, w(target).c_str()));
    std::vector<std::wstring> reported;
    for (size_t i = 0; i < slipNames.size(); i++)
    {
        ZipEntry_S e;
        // The name is filled in despite the error, and the next call uses it as its target.
        EXPECT_EQ(ZR_UNSAFE, getZipItem(h, static_cast<int>(i), &e)) << slipNames[i];
        EXPECT_EQ(ZR_UNSAFE, unzipItem(h, static_cast<int>(i), e.name)) << slipNames[i];
        // Whatever target the caller forms from the stored name, the item stays refused.
        EXPECT_EQ(ZR_UNSAFE, unzipItem(h, static_cast<int>(i), w(target + "/" + slipNames[i]).c_str()));
        EXPECT_EQ(ZR_UNSAFE, lastZipResult);
        reported.push_back(e.name);
    }
    // The names reported lose drive prefixes, leading separators and what precedes a climb.
    EXPECT_EQ(L"../evil1.txt", reported[0]);
    EXPECT_EQ(L"../evil2.txt", reported[1]);
    EXPECT_EQ(L"evil6.txt", reported[5]);
    EXPECT_EQ(L"evil7.txt", reported[6]);
    EXPECT_EQ(L"server\\evil9", reported[9]);
    int good = static_cast<int>(slipNames.size());
    ZipEntry_S e;
    // The two sound items follow the refused ones, which shows that a refusal does not spoil the
    // handle.
    for (int i : {good, good + 1})
    {
        ASSERT_EQ(0u, getZipItem(h, i, &e));
        EXPECT_EQ(0u, unzipItem(h, i, e.name));
    }
    // A sound item sent to a relative target that climbs out is refused as well.
    EXPECT_EQ(ZR_UNSAFE, unzipItem(h, good, L"../escaped.txt"));
    EXPECT_EQ(ZR_UNSAFE, unzipItem(h, good, L"fine\\..\\..\\escaped.txt"));
    closeUnzip(h);

    // The comparison is exact, so it would also show empty folders left by a refused item, such as
    // "a/" or "ok/".
    EXPECT_EQ((std::vector<std::string>{"target/", "target/fine/", "target/fine/ok.txt", "target/win/",
                                        "target/win/made/", "target/win/made/ok.txt"}),
              listTree(root));
    EXPECT_EQ("good", readAll(target + "/fine/ok.txt"));
    // One level above root is outside the listing and has to be looked at directly.
    EXPECT_FALSE(fs::exists(fs::path(root).parent_path() / "evil1.txt"));
    EXPECT_EQ(cwdBefore, fs::current_path().string());

    // Broken archives.
    std::string good1 = archives + "/good.zip";
    makeZip(good1, {{"one.txt", patterned(3000)}, {"two.txt", "2"}});
    std::string bytes = readAll(good1);
    auto variant = [&](const std::string& name, std::string data) {
        writeFile(archives + "/" + name, data);
        return archives + "/" + name;
    };
    std::string flipped = bytes;
    // The local header takes 30 bytes and the name "one.txt" 7, so the data starts at 37 and this
    // hits its middle. As the data is stored, the flip can be noticed only through the checksum.
    flipped[30 + 7 + 1500] ^= 0x55; // a byte of one.txt's stored data
    // The central directory stays intact, so the archive opens and lists its items; the damage
    // shows when the item itself is read.
    std::string badLocal = bytes;
    badLocal[0] = 'X'; // the first local header's signature

    struct Case
    {
        const char* what;
        std::string path;
        DWORD openResult;
        DWORD itemResult; // of extracting item 0, when the archive opens
    };
    // ZR_NOFILE covers missing, damaged and empty archives alike: even a well-formed end record
    // with no entries does not open.
    std::vector<Case> cases = {
        {"truncated to half", variant("half.zip", bytes.substr(0, bytes.size() / 2)), ZR_NOFILE, 0},
        {"end record cut short", variant("cut.zip", bytes.substr(0, bytes.size() - 12)), ZR_NOFILE, 0},
        {"empty archive", variant("empty.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0')),
         ZR_NOFILE, 0},
        {"zero bytes", variant("zero.zip", ""), ZR_NOFILE, 0},
        {"not a zip", variant("text.zip", "just some text, no archive here"), ZR_NOFILE, 0},
        {"missing file", archives + "/missing.zip", ZR_NOFILE, 0},
        {"flipped data byte", variant("flip.zip", flipped), ZR_OK, ZR_CORRUPT},
        {"broken local header", variant("local.zip", badLocal), ZR_OK, ZR_CORRUPT},
    };
    for (auto& c : cases)
    {
        ZipHandle_S* hh = openZip(w(c.path).c_str(), nullptr);
        // openZip returns just a pointer, so the reason is read from lastZipResult before another
        // call replaces it. Success sets it too.
        EXPECT_EQ(c.openResult, lastZipResult) << c.what;
        if (c.openResult != ZR_OK)
        {
            EXPECT_EQ(nullptr, hh) << c.what;
            continue;
        }
        ASSERT_NE(nullptr, hh) << c.what;
        std::string caseTarget = target + "/case";
        setUnzipBaseDir(hh, w(caseTarget).c_str());
        EXPECT_EQ(c.itemResult, unzipItem(hh, 0, L"one.txt")) << c.what;
        EXPECT_EQ(0u, unzipItem(hh, 1, L"two.txt")) << c.what << ": the next item is still fine";
        closeUnzip(hh);
    }
    auto tree = listTree(root);
    // rfind with position 0 can match only at the start, so this asks whether the path begins with
    // "target".
    for (auto& p : tree)
        EXPECT_EQ(0u, p.rfind("target", 0)) << p;
    EXPECT_EQ(cwdBefore, fs::current_path().string());
}

// Blocks of the local extra field whose stated size runs past its end: the walk stops there and
// the item keeps its DOS time (the unchecked walk read past the field, far into the heap).
TEST(Unzip, ExtraBlocksRunningPastTheFieldEndTheWalk)
{
    const std::string ut =
        std::string("UT\x05\x00\x01", 5) + std::string("\x00\xf1\x53\x65", 4); // 1700000000
    struct Case
    {
        const char* what;
        std::string extra;
        // Whether the walk gets as far as a whole UT block, so that the modification time is
        // 1700000000 and not the DOS stamp.
        bool utTime;
    };
    // Sizes are stored low byte first: "\xf0\xff" claims 0xFFF0 bytes where two follow, and the
    // short time block claims 5 but holds only its flag byte. The last case shows that a sound
    // block is stepped over and the next one still read.
    const std::vector<Case> cases = {
        {"block far past the end", std::string("\x01\x02\xf0\xff", 4) + "ab", false},
        {"bare header past the end", std::string("\x01\x02\x08\x00", 4), false},
        {"header cut short", std::string("\x01\x02\x08", 3), false},
        {"time block cut short", std::string("UT\x05\x00\x01", 5), false},
        {"sound block, then one past the end", std::string("\x0a\x00\x02\x00xy", 6) + "\x01\x02\xff\xff",
         false},
        {"sound block, then the time", std::string("\x0a\x00\x02\x00xy", 6) + ut, true},
    };
    std::string dir = testenv::makeTempDir("uzx");
    for (const Case& c : cases)
    {
        std::string zip = dir + "/x.zip";
        makeZip(zip, {{"a.txt", "alpha", c.extra}});
        std::string bytes = readAll(zip);
        for (bool fromMemory : {false, true})
        {
            ZipHandle_S* h = fromMemory ? openZipMemory(bytes.data(), bytes.size(), nullptr)
                                        : openZip(w(zip).c_str(), nullptr);
            ASSERT_NE(nullptr, h) << c.what;
            ZipEntry_S e;
            ASSERT_EQ(ZR_OK, getZipItem(h, 0, &e)) << c.what;
            EXPECT_EQ(L"a.txt", std::wstring(e.name)) << c.what;
            EXPECT_EQ(c.utTime, unixOf(e.mtime) == 1700000000) << c.what;
            // None of the blocks carries an access or creation time, so both come from the same
            // DOS stamp; a stray value would set them apart.
            EXPECT_EQ(unixOf(e.atime), unixOf(e.ctime)) << c.what << ": no time from outside the field";
            char buf[8] = {};
            EXPECT_EQ(ZR_OK, unzipItemToMemory(h, 0, buf, sizeof buf)) << c.what;
            EXPECT_STREQ("alpha", buf);
            closeUnzip(h);
        }
    }
}

// An end record may claim any number of entries; no more are offered than the central directory
// can hold, and the first entry past the real ones is corrupt at once.
TEST(Unzip, ClaimedEntryCountIsHeldToTheCentralDirectory)
{
    std::string dir = testenv::makeTempDir("uzc");
    std::string zip = dir + "/c.zip";
    makeZip(zip, {{"one.txt", "1"}, {"two.txt", "22"}});
    std::string claimed = withClaimedCount(readAll(zip), 0x7FFFFFFF);
    writeFile(zip, claimed);
    // minizip itself takes the claim.
    unzFile raw = unzOpen64(zip.c_str());
    ASSERT_NE(nullptr, raw);
    unz_global_info64 info;
    ASSERT_EQ(UNZ_OK, unzGetGlobalInfo64(raw, &info));
    EXPECT_EQ(0x7FFFFFFFu, info.number_entry);
    unzClose(raw);

    ZipHandle_S* h = openZip(w(zip).c_str(), nullptr);
    ASSERT_NE(nullptr, h);
    ZipEntry_S e;
    ASSERT_EQ(ZR_OK, getZipItem(h, -1, &e));
    // The count offered is only an upper bound, so it is checked as a range: at least the two real
    // entries, and at most what the file could hold at 46 bytes, the fixed part of a central
    // header.
    EXPECT_GE(e.index, 2);
    EXPECT_LE(e.index, static_cast<int>(claimed.size() / 46));
    ASSERT_EQ(ZR_OK, getZipItem(h, 1, &e));
    EXPECT_EQ(L"two.txt", std::wstring(e.name));
    // After the two real headers come the end records, where no central header can be read.
    EXPECT_EQ(ZR_CORRUPT, getZipItem(h, 2, &e));
    ASSERT_EQ(ZR_OK, getZipItem(h, 0, &e)) << "the sound entries stay readable";
    char buf[4] = {};
    EXPECT_EQ(ZR_OK, unzipItemToMemory(h, 0, buf, sizeof buf));
    EXPECT_STREQ("1", buf);
    closeUnzip(h);
}

// Items whose sizes only ZIP64 holds (here from zip's forced ZIP64) are a clear error, with
// neither the 32-bit marker as their size nor a file written for them.
TEST(Unzip, Zip64SizedItemsAreAClearError)
{
    std::string dir = testenv::makeTempDir("uz64");
    writeFile(dir + "/f.txt", "hello world\n");
    // Needs the zip command on the machine. -fz forces ZIP64 sizes even for this small file, and
    // -j drops the folder, so the item is called just f.txt.
    auto made = testenv::runProcess({"zip", "-q", "-j", "-fz", dir + "/z.zip", dir + "/f.txt"});
    ASSERT_EQ(0, made.exitCode) << made.output;
    ZipHandle_S* h = openZip(w(dir + "/z.zip").c_str(), nullptr);
    ASSERT_NE(nullptr, h);
    ZipEntry_S e;
    EXPECT_EQ(ZR_ZIP64, getZipItem(h, 0, &e));
    EXPECT_EQ(ZR_ZIP64, lastZipResult);
    EXPECT_EQ(L"f.txt", std::wstring(e.name));
    EXPECT_EQ(0, e.uncompressedSize);
    EXPECT_EQ(0, e.compressedSize);
    int index = -1;
    // The search reports the error and still gives the index, so a caller can tell an item it
    // cannot read from one that is not there.
    EXPECT_EQ(ZR_ZIP64, findZipItem(h, L"f.txt", false, &index, &e));
    EXPECT_EQ(0, index);
    char buf[32] = {};
    EXPECT_EQ(ZR_ZIP64, unzipItemToMemory(h, 0, buf, sizeof buf));
    ASSERT_EQ(ZR_OK, setUnzipBaseDir(h, w(dir + "/out").c_str()));
    EXPECT_EQ(ZR_ZIP64, unzipItem(h, 0, L"f.txt"));
    int out = open((dir + "/copy.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_EQ(ZR_ZIP64, unzipItemToHandle(h, 0, out));
    close(out);
    closeUnzip(h);
    EXPECT_FALSE(fs::exists(dir + "/out/f.txt"));
    // The test itself made this file when it opened the descriptor, so here "nothing written"
    // means empty, while under the base folder it means that no file exists.
    EXPECT_EQ("", readAll(dir + "/copy.txt"));
    wchar_t text[128];
    formatZipMessage(ZR_ZIP64, text, 128);
    EXPECT_EQ(L"Item stores its sizes as ZIP64, which this reader does not support", std::wstring(text));
}

// Many items of sizes around the read windows, listed and read out of order: a file, a descriptor
// that starts part-way in and memory give the same bytes.
TEST(Unzip, BufferedReadsMatchTheMemorySource)
{
    std::string dir = testenv::makeTempDir("uzb");
    std::vector<Item> items;
    for (int i = 0; i < 120; i++)
    {
        // Spreads the sizes from 0 to below 21000: item 8 gives 21928 % 21000 = 928, and 8 more
        // bytes are added below. Names and extra fields vary in length as well, so that headers
        // and data fall at uneven offsets.
        size_t size = static_cast<size_t>((i * 2741) % 21000);
        items.push_back({"f" + std::to_string(i) + std::string(static_cast<size_t>(i % 7) * 9, 'n'),
                         patterned(size + static_cast<size_t>(i)),
                         std::string(static_cast<size_t>(i % 3) * 4, '\0'), i % 2 ? Z_DEFLATED : 0});
    }
    // Zero-filled extra blocks of id 0 and size 0 pad the local headers.
    std::string zip = dir + "/b.zip";
    makeZip(zip, items);
    std::string bytes = readAll(zip);
    writeFile(dir + "/padded.bin", std::string(5000, 'P') + bytes);
    int fd = open((dir + "/padded.bin").c_str(), O_RDONLY);
    // The 5000 bytes of padding are skipped here; the reader has to take this position as the
    // start of the archive.
    ASSERT_EQ(5000, lseek(fd, 5000, SEEK_SET));
    ZipHandle_S* sources[] = {openZip(w(zip).c_str(), nullptr), openZipHandle(fd, nullptr),
                              openZipMemory(bytes.data(), bytes.size(), nullptr)};
    std::vector<int> order;
    // 37 and 120 share no factor, so each index comes up exactly once, in jumps forward and back:
    // 0, 37, 74, 111, 28.
    for (int i = 0; i < 120; i++)
        order.push_back((i * 37) % 120);
    // Larger than the largest item, which stays below 21120 bytes, so one call delivers an item
    // whole and returns ZR_OK.
    std::vector<char> buf(32000);
    for (ZipHandle_S* h : sources)
    {
        ASSERT_NE(nullptr, h);
        for (int i : order)
        {
            ZipEntry_S e;
            ASSERT_EQ(ZR_OK, getZipItem(h, i, &e)) << i;
            EXPECT_EQ(w(items[static_cast<size_t>(i)].name), std::wstring(e.name));
            ASSERT_EQ(ZR_OK, unzipItemToMemory(h, i, buf.data(), buf.size())) << i;
            // The buffer still holds bytes of earlier items beyond this one, so only the item's
            // own size is compared.
            EXPECT_EQ(items[static_cast<size_t>(i)].data,
                      std::string(buf.data(), static_cast<size_t>(e.uncompressedSize)));
        }
        closeUnzip(h);
    }
    close(fd);
}

// An item that cannot be unpacked whole leaves no file: one whose checksum fails, one whose data
// ends before its size, one the disk does not take (the write's own cause kept in errno).
TEST(Unzip, AnItemThatCannotBeUnpackedWholeLeavesNoFile)
{
    const std::string dir = testenv::makeTempDir("unzip");
    const std::string data(20000, 'x');
    const struct
    {
        const char* what;
        // What is really put in the archive. The declared size is that of the full data in each
        // case, so the second one promises 20000 bytes and holds 10000.
        std::string stored;
        uLong crc;
        size_t limit; // the file size the process may write, 0 for none
        DWORD rc;
    } cases[] = {
        {"checksum", data, testenv::crcOf(data) ^ 1, 0, ZR_CORRUPT},
        {"cut", data.substr(0, data.size() / 2), testenv::crcOf(data), 0, ZR_FLATE},
        {"full disk", data, testenv::crcOf(data), 4096, ZR_WRITE},
    };
    for (const auto& c : cases)
    {
        const std::string zip = dir + "/" + c.what + ".zip";
        zipFile zf = zipOpen64(zip.c_str(), 0);
        ASSERT_NE(nullptr, zf);
        testenv::addStoredEntry(zf, "a.bin", c.stored, data.size(), c.crc);
        ASSERT_EQ(ZIP_OK, zipClose(zf, nullptr));
        // A fresh folder for each case, so a file left by one cannot be taken for the result of
        // the next.
        const std::string out = testenv::makeTempDir("out");
        ZipHandle_S* handle = openZip(w(zip).c_str(), nullptr);
        ASSERT_NE(nullptr, handle) << c.what;
        setUnzipBaseDir(handle, w(out + "/").c_str());
        DWORD rc = ZR_OK;
        int err = 0;
        {
            // The limit applies to the whole process, so it lives in this block only and is lifted
            // before the checks go on. It is optional because the other cases must write freely.
            std::optional<testenv::FileSizeLimit> limit;
            if (c.limit)
                limit.emplace(c.limit);
            rc = unzipItem(handle, 0, L"a.bin");
            // Taken at once, before lifting the limit or closing the archive can change errno.
            err = errno;
        }
        closeUnzip(handle);
        EXPECT_EQ(rc, c.rc) << c.what;
        if (c.rc == ZR_WRITE)
        {
            // Writing past a file size limit gives EFBIG, where a disk that is really full would
            // give ENOSPC. The code must outlast the removal of the partial file.
            EXPECT_EQ(err, EFBIG);
        }
        EXPECT_FALSE(fs::exists(out + "/a.bin")) << c.what << ": part of the item stays";
    }
}
