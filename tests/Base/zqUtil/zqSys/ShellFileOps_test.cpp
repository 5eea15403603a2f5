/*
 * Runs the copy, move, rename and delete functions on a small temporary tree and looks at the
 * files left on disk. File functions take patterns and work on files, while folder functions take
 * whole trees. The last argument is the silent flag: without it an existing target is not replaced
 * and the call fails. Details of a failure come from getShellLastError, which has to be read
 * before the next operation. Moves across file systems are tested twice, with a rename function
 * that always fails and with a real second file system where there is one.
 */
#include "ShellFileOps.h"

#include "Platform/Utf.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace
{
void writeFile(const fs::path& path, const std::string& content)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::wstring w(const fs::path& p)
{
    return plat::utf8ToWide(p.string());
}

// Touches nothing and reports what a rename between two file systems would, which forces the move
// to copy and then delete.
void crossDeviceRename(const fs::path&, const fs::path&, std::error_code& ec)
{
    ec = std::make_error_code(std::errc::cross_device_link);
}

class ShellFileOpsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_root = testenv::makeTempDir("shell");
        writeFile(m_root / "src/a.txt", "A");
        writeFile(m_root / "src/b.log", "B");
        writeFile(m_root / "src/inner/c.txt", "C");
        fs::create_directories(m_root / "onlydirs/d1");
    }
    // The hook outlives a test, so the failing rename must not stay set for the next one.
    void TearDown() override { setShellRenameFn(nullptr); }

    fs::path m_root;
};
} // namespace

TEST_F(ShellFileOpsTest, FileOperationsRefuseFolderOnlyPatterns)
{
    // 0 means nothing matches, 1 that only folders match, 2 that at least one file is among the
    // matches.
    EXPECT_EQ(matchesOnlyFolders(w(m_root / "nothing*").c_str()), 0);
    EXPECT_EQ(matchesOnlyFolders(w(m_root / "onlydirs/*").c_str()), 1);
    EXPECT_EQ(matchesOnlyFolders(w(m_root / "src/*").c_str()), 2);

    EXPECT_FALSE(copyFilesShell(w(m_root / "onlydirs/*").c_str(), w(m_root / "dst").c_str(), true));
    EXPECT_EQ(getShellLastError(), kShellErrorOnlyFolders);
    EXPECT_FALSE(fs::exists(m_root / "dst"));

    // The pattern ignores case, and the missing target folder is created.
    ASSERT_TRUE(copyFilesShell(w(m_root / "src/*.TXT").c_str(), w(m_root / "dst").c_str(), true));
    EXPECT_EQ(readFile(m_root / "dst/a.txt"), "A");
    EXPECT_FALSE(fs::exists(m_root / "dst/b.log"));
    EXPECT_FALSE(fs::exists(m_root / "dst/inner"));

    // Without "silent" nobody confirms a replacement, so an existing target stays.
    writeFile(m_root / "src/a.txt", "A2");
    EXPECT_FALSE(copyFilesShell(w(m_root / "src/a.txt").c_str(), w(m_root / "dst").c_str(), false));
    EXPECT_EQ(readFile(m_root / "dst/a.txt"), "A");
    EXPECT_TRUE(copyFilesShell(w(m_root / "src/a.txt").c_str(), w(m_root / "dst").c_str(), true));
    EXPECT_EQ(readFile(m_root / "dst/a.txt"), "A2");

    // The new name is given without a folder, and the file stays where it was.
    EXPECT_TRUE(renameFilesShell(w(m_root / "dst/a.txt").c_str(), L"renamed.txt", true));
    EXPECT_EQ(readFile(m_root / "dst/renamed.txt"), "A2");

    // Deletes the matching files only; the folder inner matches too but remains.
    EXPECT_TRUE(deleteFilesShell(w(m_root / "src/*").c_str(), true));
    EXPECT_FALSE(fs::exists(m_root / "src/a.txt"));
    EXPECT_TRUE(fs::exists(m_root / "src/inner/c.txt"));
}

TEST_F(ShellFileOpsTest, FolderCopyAndDelete)
{
    ASSERT_TRUE(copyFolderShell(w(m_root / "src/*").c_str(), w(m_root / "copy/deep").c_str(), true));
    EXPECT_EQ(readFile(m_root / "copy/deep/inner/c.txt"), "C");
    EXPECT_EQ(readFile(m_root / "copy/deep/b.log"), "B");

    ASSERT_TRUE(copyFolderShell(w(m_root / "src").c_str(), w(m_root / "twin").c_str(), true));
    EXPECT_EQ(readFile(m_root / "twin/inner/c.txt"), "C");
    // The same call as before, but twin now exists, so src is copied into it rather than becoming
    // it.
    ASSERT_TRUE(copyFolderShell(w(m_root / "src").c_str(), w(m_root / "twin").c_str(), true));
    EXPECT_EQ(readFile(m_root / "twin/src/a.txt"), "A");

    EXPECT_FALSE(copyFolderShell(w(m_root / "missing").c_str(), w(m_root / "x").c_str(), true));
    EXPECT_TRUE(deleteFolderShell(w(m_root / "twin").c_str(), true));
    EXPECT_FALSE(fs::exists(m_root / "twin"));
    // The root folder is refused outright, with EPERM.
    EXPECT_FALSE(deleteFolderShell(L"/", true));
    EXPECT_EQ(getShellLastError(), static_cast<DWORD>(EPERM));
}

TEST_F(ShellFileOpsTest, MoveAcrossFileSystemsCopiesThenDeletesAndKeepsExistingTargets)
{
    const fs::path cwd = fs::current_path();
    setShellRenameFn(crossDeviceRename);
    // Not silent, yet it succeeds, as there is nothing at the target to replace.
    ASSERT_TRUE(moveFolderShell(w(m_root / "src").c_str(), w(m_root / "moved").c_str(), false));
    EXPECT_FALSE(fs::exists(m_root / "src"));
    EXPECT_EQ(readFile(m_root / "moved/inner/c.txt"), "C");

    writeFile(m_root / "other/x.txt", "X");
    writeFile(m_root / "taken/other/x.txt", "old");
    // The folder taken exists, so the target is taken/other, where x.txt is already present. The
    // source must survive the failure, or the data would be lost.
    EXPECT_FALSE(moveFolderShell(w(m_root / "other").c_str(), w(m_root / "taken").c_str(), false));
    EXPECT_EQ(getShellLastError(), static_cast<DWORD>(EEXIST));
    EXPECT_EQ(readFile(m_root / "taken/other/x.txt"), "old");
    EXPECT_TRUE(fs::exists(m_root / "other/x.txt"));
    // Silent allows the replacement, and only then does the source go.
    EXPECT_TRUE(moveFolderShell(w(m_root / "other").c_str(), w(m_root / "taken").c_str(), true));
    EXPECT_EQ(readFile(m_root / "taken/other/x.txt"), "X");
    EXPECT_FALSE(fs::exists(m_root / "other"));
    // The move must not leave the process in another working directory.
    EXPECT_EQ(fs::current_path(), cwd);
}

TEST_F(ShellFileOpsTest, MoveToARealSecondFileSystem)
{
    struct stat here
    {
    }, shm{};
    // On the same device a plain rename would succeed and the copy would not be tested, so the
    // test is skipped.
    if (::stat(m_root.c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev ||
        ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no writable second file system";
    // The process id keeps test runs at the same time from sharing a target.
    const fs::path target = fs::path("/dev/shm") / ("lapmira-move-" + std::to_string(::getpid()));
    ASSERT_TRUE(moveFolderShell(w(m_root / "src").c_str(), w(target).c_str(), true));
    EXPECT_EQ(readFile(target / "inner/c.txt"), "C");
    EXPECT_FALSE(fs::exists(m_root / "src"));
    // The target lies outside the temporary root, so it is removed here.
    fs::remove_all(target);
}

TEST(ShellFolderHelpers, DriveRootsAndContainment)
{
    // Returns the letter as it was typed, with or without a final backslash, and 0 for anything
    // longer or without a drive.
    EXPECT_EQ(isDriveRoot(L"E:"), L'E');
    EXPECT_EQ(isDriveRoot(L"e:\\"), L'e');
    EXPECT_EQ(isDriveRoot(L"E:\\x"), 0);
    EXPECT_EQ(isDriveRoot(L"/media"), 0);
    EXPECT_TRUE(isUnderFolder(L"C:\\Data\\tmp", L"c:\\data\\TMP\\x"));
    EXPECT_TRUE(isUnderFolder(L"/data/tmp", L"/data/tmp/x"));
    // The folder itself does not count as being under it, even with a final separator. Nor does a
    // name that merely begins the same way, like tmpx.
    EXPECT_FALSE(isUnderFolder(L"/data/tmp", L"/data/tmp/"));
    EXPECT_FALSE(isUnderFolder(L"/data/tmp", L"/data/tmpx/y"));
}
