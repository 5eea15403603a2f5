// A workspace whose disk another program has filled, met the user's way in the real program: the
// sessions folder is a small disk of its own, two runs are imported from a session package the
// program exported, and then the disk fills up. Remove sessions says that the disk is full (the
// system's own words), not some other failure, and every session stays whole, its files byte
// for byte.

#include "Platform/Utf.h"
#include "support/DiskFullText.h"
#include "support/Files.h"
#include "support/FolderNames.h"
#include "support/KilledProgram.h"
#include "support/ScopedMount.h"
#include "support/SessionsDisk.h"
#include "support/ui/ExportedPackage.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
using testenv::CDeadline;
using testenv::CProgram;
using testenv::CUserHome;
using testenv::Stored_S;

// Every file in the sessions folder but the one that filled it, with its bytes.
std::map<std::string, std::string> sessionsFolder(const CUserHome& home, const std::string& filler)
{
    std::map<std::string, std::string> files;
    for (const std::string& name : testenv::namesIn(home.sessionsDir()))
        if (name != filler)
            files[name] = testenv::readAll(home.sessionsDir() + "/" + name);
    return files;
}
} // namespace

TEST(FullDiskPath, RemoveSessionsOnAFullDiskSaysTheDiskIsFullAndKeepsEverySession)
{
    LAPMIRA_NEEDS_KERNEL_HELD_KILLS();
    ASSERT_FALSE(testenv::exportedPackage(2).empty()) << "the package could not be made";
    CDeadline deadline;
    CUserHome home;
    testenv::CSessionsDisk disk(home, "4m");
    ASSERT_TRUE(disk.mounted());
    CProgram program(home, deadline);
    ASSERT_TRUE(program.waitReady()) << home.logUtf8();
    ASSERT_TRUE(testenv::importWholePackage(program, home, 2)) << testing::PrintToString(home.sessions());
    const std::vector<Stored_S> imported = home.sessions();

    const std::string filler = "another program's file";
    ASSERT_TRUE(disk.fill(filler));
    const std::map<std::string, std::string> before = sessionsFolder(home, filler);

    // Remove sessions for the session shown, and Yes (the question's default) to the question.
    ASSERT_TRUE(program.tabTo(program.mainWindow(), "Remove sessions"));
    ASSERT_TRUE(program.pressInto(program.mainWindow(), {"space"}));
    // Yes, and the disk is said in the system's words (the answer comes up before the question
    // has gone).
    const std::string question = "Are you sure to delete this session?";
    const std::string diskFull = plat::wideToUtf8(testenv::diskFullText(2456).str());
    ASSERT_TRUE(program.answerMessagesUntil(
        {question, diskFull},
        [&] {
            const std::vector<std::string> shown = home.shownBoxes();
            return !shown.empty() && shown.back().find(diskFull) != std::string::npos;
        },
        "the full disk said"))
        << testing::PrintToString(home.shownBoxes());
    EXPECT_EQ(testing::PrintToString(home.sessions()), testing::PrintToString(imported));
    EXPECT_EQ(sessionsFolder(home, filler), before) << "the full disk's sessions were changed";
    EXPECT_EQ(program.stop(), 0) << home.logUtf8();
}

// The options store on a disk that has filled up since the last start (no room for a byte nor a
// file): the start says that its options cannot be read or written and why, before any window,
// and No (the default) quits with the store as it was, rather than a start on an empty workspace
// with every option at its default and not a word.
TEST(FullDiskPath, AnOptionsStoreOnAFullDiskIsSaidAtStartAndNoQuitsLeavingItAsItWas)
{
    LAPMIRA_NEEDS_KERNEL_HELD_KILLS();
    CDeadline deadline;
    CUserHome home;
    {
        CProgram program(home, deadline);
        ASSERT_TRUE(program.waitReady()) << home.logUtf8();
        ASSERT_EQ(program.stop(), 0) << home.logUtf8();
    }
    // The options' folder moved onto a small disk of its own, which another program then fills:
    // every block and every file it can hold taken.
    const std::string options = home.path() + "/.config/Lapmira";
    const std::string store = testenv::readAll(options + "/registry.db");
    ASSERT_FALSE(store.empty());
    ASSERT_EQ(::mount("lapmira-options", options.c_str(), "tmpfs", 0, "size=1m,nr_inodes=4"), 0)
        << std::strerror(errno);
    const testenv::ScopedUnmount unmount(options);
    testenv::writeFile(options + "/registry.db", store);
    for (int n = 0;; ++n)
    {
        std::FILE* filler = std::fopen((options + "/filler" + std::to_string(n)).c_str(), "wb");
        if (!filler)
            break;
        const std::vector<char> block(4096, '\0');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size())
        {}
        std::fclose(filler);
    }

    CProgram program(home, deadline);
    std::string said;
    ASSERT_TRUE(program.answerMessage("cannot read or write its options", &said)) << program.windowTitles();
    EXPECT_NE(said.find("the disk is full"), std::string::npos) << said;
    EXPECT_NE(said.find(options + "/registry.db"), std::string::npos) << said;
    EXPECT_EQ(program.waitEnd(), 1);
    EXPECT_TRUE(program.window("^Kelvra - Lapmira Version .*$").empty());
    EXPECT_EQ(testenv::readAll(options + "/registry.db"), store) << "the options store was changed";
}
