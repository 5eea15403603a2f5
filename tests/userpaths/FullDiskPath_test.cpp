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
#include "support/SessionsDisk.h"
#include "support/ui/ExportedPackage.h"

#include <gtest/gtest.h>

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
