/*
 * Packs folder trees into archives and unpacks archives into folders, checking names, contents and
 * result codes. Packed archives are read back with minizip, so that the packer is not judged only
 * by the project's own unpacker. Archives with unusual entry names are written raw by a test
 * helper instead. Packing runs in a fixed order: create the writer, add the tree, close the
 * writer, and only then read the file.
 */
#include "hxlZipFolder.h"

#include "zqUnzip.h"
#include "zqZipWriter.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/RawZip.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace
{
CString wide(const std::string& s)
{
    return CString(plat::utf8ToWide(s));
}

// Every entry of an archive with its bytes, as minizip reads it.
std::map<std::string, std::string> readZip(const std::string& path)
{
    std::map<std::string, std::string> entries;
    unzFile zf = unzOpen64(path.c_str());
    // A function that returns a value cannot use ASSERT_TRUE, so the failure is recorded here and
    // the empty map is returned by hand.
    EXPECT_TRUE(zf) << path;
    if (!zf)
        return entries;
    for (int rc = unzGoToFirstFile(zf); rc == UNZ_OK; rc = unzGoToNextFile(zf))
    {
        char name[512] = {};
        unz_file_info64 info;
        // One byte less than the buffer is offered: a name that fills it gets no terminator from
        // minizip, and the zero from the initialisation then ends it.
        unzGetCurrentFileInfo64(zf, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0);
        std::string data(info.uncompressed_size, '\0');
        EXPECT_EQ(unzOpenCurrentFile(zf), UNZ_OK);
        // Folder entries and empty files have nothing to read, but are still opened and closed.
        if (!data.empty())
        {
            EXPECT_EQ(unzReadCurrentFile(zf, data.data(), static_cast<unsigned>(data.size())),
                      static_cast<int>(data.size()));
        }
        EXPECT_EQ(unzCloseCurrentFile(zf), UNZ_OK) << name; // CRC checked here
        // The map sorts by name, so comparisons do not depend on the order of entries in the
        // archive.
        entries[name] = data;
    }
    unzClose(zf);
    return entries;
}

TEST(hxlZipFolder, PackedTreeReadsBackWithMinizipAndUnpacksWithoutImageFoldersOneLevelDown)
{
    const std::string top = testenv::makeTempDir("pack");
    // The layout of a track package: track folders with their own subfolders.
    fs::create_directories(top + "/TrackFile_1/image");
    fs::create_directories(top + "/TrackFile_1/icon");
    // Left out like image itself: a name that merely begins with it, in other letter case, counts
    // too. The image folders at the top and two levels down are packed, since only depth 1 is
    // filtered.
    fs::create_directories(top + "/TrackFile_1/Image.old");
    fs::create_directories(top + "/TrackFile_1/icon/image");
    fs::create_directories(top + "/image");
    testenv::writeFile(top + "/TrackFile_1/obuser.poi", "database");
    testenv::writeFile(top + "/TrackFile_1/image/p.jpg", "picture");
    testenv::writeFile(top + "/TrackFile_1/Image.old/q.jpg", "picture");
    testenv::writeFile(top + "/TrackFile_1/icon/Flag.png", "flag");
    testenv::writeFile(top + "/TrackFile_1/icon/image/deep.png", "deep");
    testenv::writeFile(top + "/image/top.jpg", "top");
    testenv::writeFile(top + "/user.txt", "users");

    const std::string zip = testenv::makeTempDir("zip") + "/package.lqz";
    zqZipWriter_C* writer = nullptr;
    ASSERT_EQ(createZip(&writer, wide(zip)), ZIPW_OK);
    // An empty prefix and depth 0 put the contents of top at the root of the archive, with no
    // entry for top itself.
    EXPECT_EQ(packFolderRecursive(writer, wide(top), L"", 0), 0);
    ASSERT_EQ(closeZip(writer), ZIPW_OK);

    // Folders have entries of their own, ending in a slash and without data.
    const std::map<std::string, std::string> expected = {
        {"TrackFile_1/", ""},
        {"TrackFile_1/icon/", ""},
        {"TrackFile_1/icon/image/", ""},
        {"TrackFile_1/icon/image/deep.png", "deep"},
        {"TrackFile_1/icon/Flag.png", "flag"},
        {"TrackFile_1/obuser.poi", "database"},
        {"image/", ""},
        {"image/top.jpg", "top"},
        {"user.txt", "users"},
    };
    EXPECT_EQ(readZip(zip), expected);

    // Preset to a failure, so the ZR_OK expected below must come from the call.
    DWORD rc = ZR_FAILED;
    const CString out = unzipToTempFolder(wide(zip), &rc);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(rc, ZR_OK);
    const std::string o = plat::wideToUtf8(out.str());
    EXPECT_EQ(testenv::readAll(o + "/TrackFile_1/obuser.poi"), "database");
    EXPECT_EQ(testenv::readAll(o + "/TrackFile_1/icon/image/deep.png"), "deep");
    EXPECT_EQ(testenv::readAll(o + "/image/top.jpg"), "top");
    EXPECT_FALSE(fs::exists(o + "/TrackFile_1/image"));
    EXPECT_FALSE(fs::exists(o + "/TrackFile_1/Image.old"));
    // The unpacked folder is left to the caller, who has to remove it.
    fs::remove_all(o);
}

TEST(hxlZipFolder, PackingUnderAPrefixNamesEveryEntryBelowIt)
{
    const std::string top = testenv::makeTempDir("prefix");
    fs::create_directories(top + "/icon");
    fs::create_directories(top + "/image"); // depth 1 counts from the folder packed
    testenv::writeFile(top + "/icon/a.png", "a");
    testenv::writeFile(top + "/image/b.jpg", "b");
    const std::string zip = testenv::makeTempDir("zip") + "/p.zip";
    zqZipWriter_C* writer = nullptr;
    ASSERT_EQ(createZip(&writer, wide(zip)), ZIPW_OK);
    // Starting at depth 1 makes the image folder directly inside top count as one level down, so
    // it is skipped. The prefix itself gets no entry.
    EXPECT_EQ(packFolderRecursive(writer, wide(top), L"TrackFile_2", 1), 0);
    ASSERT_EQ(closeZip(writer), ZIPW_OK);
    const std::map<std::string, std::string> expected = {{"TrackFile_2/icon/", ""},
                                                         {"TrackFile_2/icon/a.png", "a"}};
    EXPECT_EQ(readZip(zip), expected);
}

TEST(hxlZipFolder, ArchivesWithBackslashNamesUnpackIntoFolders)
{
    const std::string zip = testenv::makeTempDir("zip") + "/old.lqz";
    // There are no folder entries here, so unpacking has to make the folders from the file names
    // alone.
    testenv::writeRawZip(
        zip, {{"TrackFile_1\\obuser.poi", "db"}, {"TrackFile_1\\icon\\Flag.png", "flag"}, {"user.txt", "u"}});
    const std::string dest = testenv::makeTempDir("dest");
    EXPECT_EQ(unzipToFolder(wide(dest), wide(zip)), ZR_OK);
    EXPECT_EQ(testenv::readAll(dest + "/TrackFile_1/obuser.poi"), "db");
    EXPECT_EQ(testenv::readAll(dest + "/TrackFile_1/icon/Flag.png"), "flag");
    EXPECT_EQ(testenv::readAll(dest + "/user.txt"), "u");
}

TEST(hxlZipFolder, EntriesLeadingOutOfTheFolderAreRefusedAndNothingLandsOutside)
{
    const std::string root = testenv::makeTempDir("slip");
    const std::string dest = root + "/inside/dest";
    fs::create_directories(dest);
    const std::string zip = root + "/evil.zip";
    // The second name starts inside the folder and leaves it only when resolved: into ok, back to
    // dest, then up to its parent.
    testenv::writeRawZip(zip, {{"../escaped.txt", "x"},
                      {"ok/../../escaped2.txt", "x"},
                      {"..\\escaped3.txt", "x"},
                      {"/tmp-absolute.txt", "x"},
                      {"good.txt", "kept"}});

    // The code reports the refusal, yet the walk goes on: good.txt comes last and is still
    // written.
    EXPECT_EQ(unzipToFolder(wide(dest), wide(zip)), ZR_UNSAFE);
    EXPECT_EQ(testenv::readAll(dest + "/good.txt"), "kept");
    for (const auto& e : fs::recursive_directory_iterator(root))
    {
        const std::string p = e.path().string();
        EXPECT_TRUE(p == zip || p.rfind(root + "/inside", 0) == 0) << p;
    }
    EXPECT_FALSE(fs::exists("/tmp-absolute.txt"));
    // Counts files and not folders. Exactly one means that no refused entry was written into dest
    // under a shortened name either.
    std::size_t inDest = 0;
    for (const auto& e : fs::recursive_directory_iterator(dest))
        inDest += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(inDest, 1u);
}

TEST(hxlZipFolder, AnArchiveThatDoesNotOpenLeavesAnEmptyFolder)
{
    const std::string dir = testenv::makeTempDir("bad");
    testenv::writeFile(dir + "/not.zip", "not a zip at all");
    DWORD rc = ZR_OK;
    const CString out = unzipToTempFolder(wide(dir + "/not.zip"), &rc);
    // A folder comes back even on failure, so a caller must look at the code and not at the path
    // to learn the result.
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_NE(rc, ZR_OK);
    EXPECT_TRUE(fs::is_empty(plat::wideToUtf8(out.str())));
    fs::remove_all(plat::wideToUtf8(out.str()));
}
} // namespace
