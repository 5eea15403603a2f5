#include "Platform/ReplaceFile.h"

#include "support/FileSizeLimit.h"
#include "support/Files.h"
#include "support/FolderNames.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
class ReplaceFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = testenv::makeTempDir("replace");
        m_target = m_folder + "/gates.bcns";
        testenv::writeFile(m_target, m_old);
        ::chmod(m_target.c_str(), 0640);
    }

    std::string m_folder;
    std::string m_target;
    const std::string m_old = "the old gates, whole";
};

TEST_F(ReplaceFileTest, TheNewBytesReplaceTheFileWholeWithItsRights)
{
    int err = -1;
    ASSERT_TRUE(plat::replaceFile(m_target, "new gates", &err));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(testenv::readAll(m_target), "new gates");
    struct stat st
    {
    };
    ASSERT_EQ(::stat(m_target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(testenv::namesIn(m_folder), std::vector<std::string>{"gates.bcns"}) << "nothing left beside it";

    // A file that was not there is made.
    ASSERT_TRUE(plat::replaceFile(m_folder + "/names.txt", "x"));
    EXPECT_EQ(testenv::readAll(m_folder + "/names.txt"), "x");
}

// A target that is a symbolic link stays a link: the file it names is replaced whole, with the
// rights it had, and nothing is left in either folder. A relative link is read from its own
// folder, a chain is followed to its end, a dangling link gets its file made where it points, and
// a loop is refused without a file made.
// A gate file taken from another file: the copy replaces the target whole, and a source that
// cannot be read leaves the target as it was.
TEST_F(ReplaceFileTest, ACopyReplacesTheTargetWholeOrLeavesItAlone)
{
    const std::string source = testenv::makeTempDir("source") + "/chosen.bcns";
    testenv::writeFile(source, std::string("chosen gates\0with a zero byte", 29));
    int err = -1;
    ASSERT_TRUE(plat::replaceFileWithCopy(m_target, source, &err));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(testenv::readAll(m_target), testenv::readAll(source));

    testenv::writeFile(m_target, m_old);
    EXPECT_FALSE(plat::replaceFileWithCopy(m_target, source + ".missing", &err));
    EXPECT_NE(err, 0);
    EXPECT_EQ(testenv::readAll(m_target), m_old);
    EXPECT_EQ(testenv::namesIn(m_folder), std::vector<std::string>{"gates.bcns"});
}

TEST_F(ReplaceFileTest, ALinkStaysALinkAndTheFileItNamesIsReplaced)
{
    const std::string other = testenv::makeTempDir("linked");
    testenv::writeFile(other + "/real.bcns", m_old);
    ::chmod((other + "/real.bcns").c_str(), 0600);
    std::filesystem::create_directory(m_folder + "/sub");
    testenv::writeFile(m_folder + "/sub/near.bcns", m_old);
    struct Case
    {
        const char* name;
        std::string link;    // in m_folder
        std::string points;  // what the link holds
        std::string written; // the file that must hold the new bytes
    };
    const Case cases[] = {
        {"absolute, into another folder", "abs.bcns", other + "/real.bcns", other + "/real.bcns"},
        {"relative", "rel.bcns", "sub/near.bcns", m_folder + "/sub/near.bcns"},
        {"a chain", "chain.bcns", "abs.bcns", other + "/real.bcns"},
        {"dangling", "dangling.bcns", "sub/new.bcns", m_folder + "/sub/new.bcns"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string link = m_folder + "/" + c.link;
        std::filesystem::create_symlink(c.points, link);
        int err = -1;
        ASSERT_TRUE(plat::replaceFile(link, std::string("new gates: ") + c.name, &err)) << std::strerror(err);
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link stays a link";
        EXPECT_EQ(std::filesystem::read_symlink(link).string(), c.points);
        EXPECT_EQ(testenv::readAll(c.written), std::string("new gates: ") + c.name);
    }
    struct stat st
    {
    };
    ASSERT_EQ(::stat((other + "/real.bcns").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "the named file keeps its rights";
    EXPECT_EQ(testenv::namesIn(other), std::vector<std::string>{"real.bcns"});
    EXPECT_EQ(testenv::namesIn(m_folder + "/sub"), (std::vector<std::string>{"near.bcns", "new.bcns"}));

    std::filesystem::create_symlink("loop-b", m_folder + "/loop-a");
    std::filesystem::create_symlink("loop-a", m_folder + "/loop-b");
    int err = 0;
    EXPECT_FALSE(plat::replaceFile(m_folder + "/loop-a", "x", &err));
    EXPECT_EQ(err, ELOOP);
    EXPECT_TRUE(std::filesystem::is_symlink(m_folder + "/loop-a"));
}

// The write fails after its first bytes (the file-size limit here, a full disk for a user): the
// old file stays whole, the reason is the system's, and nothing is left beside it.
TEST_F(ReplaceFileTest, AWriteCutShortKeepsTheOldFile)
{
    const std::string big(64 * 1024, 'g');
    int err = 0;
    {
        testenv::FileSizeLimit limit(16);
        EXPECT_FALSE(plat::replaceFile(m_target, big, &err));
    }
    EXPECT_EQ(err, EFBIG);
    EXPECT_EQ(testenv::readAll(m_target), m_old);
    EXPECT_EQ(testenv::namesIn(m_folder), std::vector<std::string>{"gates.bcns"});

    // No folder to write into: the cause is said, nothing made.
    EXPECT_FALSE(plat::replaceFile(m_folder + "/missing/gates.bcns", "x", &err));
    EXPECT_EQ(err, ENOENT);

    // Dropped before commit: the target is untouched.
    {
        plat::CReplaceFile file;
        ASSERT_TRUE(file.create(m_target));
        ASSERT_TRUE(file.write("half"));
    }
    EXPECT_EQ(testenv::readAll(m_target), m_old);
    EXPECT_EQ(testenv::namesIn(m_folder), std::vector<std::string>{"gates.bcns"});
}

// The program killed in the middle of a replacement: the old file is whole and no temporary
// file shows in the folder (or, where the file system names it, the next start sweeps it).
TEST_F(ReplaceFileTest, AKillMidWriteLeavesTheOldFileAndNothingElse)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        plat::CReplaceFile file;
        const bool started = file.create(m_target) && file.write(std::string(100000, 'n'));
        const char answer = started ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_EQ(answer, 'y');
    EXPECT_EQ(testenv::readAll(m_target), m_old);
    plat::removeReplaceLeftovers(m_folder);
    EXPECT_EQ(testenv::namesIn(m_folder), std::vector<std::string>{"gates.bcns"});
}

TEST(ReplaceFileLeftovers, OnlyTheHelpersOwnNamesAreSwept)
{
    const std::string folder = testenv::makeTempDir("leftovers");
    const std::vector<std::string> ours = {".gates.bcns.lmtmpAb12Cd", ".category_name.txt.lmtmp000000"};
    const std::vector<std::string> others = {"gates.bcns", ".gates.bcns.lmtmp", "gates.bcns.lmtmpAb12Cd",
                                             ".hidden", ".x.lmtmpAB"};
    for (const std::string& name : ours)
    {
        EXPECT_TRUE(plat::isReplaceLeftover(name)) << name;
        testenv::writeFile(folder + "/" + name, "part");
    }
    for (const std::string& name : others)
    {
        EXPECT_FALSE(plat::isReplaceLeftover(name)) << name;
        testenv::writeFile(folder + "/" + name, "keep");
    }
    // A temporary file written as a database leaves its journal beside it; a journal of the
    // user's own file stays.
    testenv::writeFile(folder + "/.sana_3.db.lmtmpAb12Cd-journal", "part");
    testenv::writeFile(folder + "/gates.bcns-journal", "keep");
    EXPECT_EQ(plat::removeReplaceLeftovers(folder), 3);
    std::vector<std::string> kept = others;
    kept.push_back("gates.bcns-journal");
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(testenv::namesIn(folder), kept);
}

// A run killed while its temporary file has a name, beside a file of the user's in a folder the
// program knows nothing of: the next start removes that temporary file from its record, and
// leaves the target, the user's other files and a replacement still running alone.
TEST_F(ReplaceFileTest, ATemporaryFileOfAnEndedRunGoesWhereverItWasAndARunningOnesStays)
{
    testenv::writeFile(m_folder + "/.notes.txt.lmtmpAb12Cd", "the user's own");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        plat::CReplaceFile file;
        const bool started = file.createNamed(m_target) && file.write(std::string(1000, 'n'));
        const char answer = started ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_EQ(answer, 'y');
    ASSERT_EQ(testenv::namesIn(m_folder).size(), 3u) << "the killed run's temporary file is there";

    const std::string other = m_folder + "/laps.csv";
    plat::CReplaceFile running;
    ASSERT_TRUE(running.createNamed(other));
    ASSERT_TRUE(running.write("laps"));

    EXPECT_EQ(plat::removeRecordedReplaceLeftovers(), 1);
    EXPECT_EQ(testenv::readAll(m_target), m_old);
    EXPECT_TRUE(std::filesystem::exists(running.tempPath())) << "a running replacement keeps its file";
    EXPECT_TRUE(std::filesystem::exists(m_folder + "/.notes.txt.lmtmpAb12Cd")) << "not of that target";
    ASSERT_TRUE(running.commit());
    EXPECT_EQ(testenv::readAll(other), "laps");
    EXPECT_EQ(testenv::namesIn(m_folder),
              (std::vector<std::string>{".notes.txt.lmtmpAb12Cd", "gates.bcns", "laps.csv"}));
    EXPECT_TRUE(testenv::namesIn(plat::replaceRecordFolder()).empty()) << "no record is left";
}
} // namespace
