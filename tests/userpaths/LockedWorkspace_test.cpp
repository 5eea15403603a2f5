// A workspace store another program holds locked when the program starts (a backup tool, or a
// second copy of a program, inside a transaction on the file), met the user's way in the real
// program: the start waits for the file, then says that another program is using it, never that
// it is damaged, and moves nothing. Yes once the other program has let go reads it again and
// every session is listed as before; No quits with the file as it was.

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/FolderNames.h"
#include "support/KilledProgram.h"
#include "support/StoreLock.h"
#include "support/ui/ExportedPackage.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using testenv::CDeadline;
using testenv::CProgram;
using testenv::CUserHome;
using testenv::Stored_S;

struct Hold_S
{
    const char* name;
    // The store file held, and the folder the program would keep a damaged one aside in.
    std::function<std::string(const CUserHome&)> file;
    std::function<std::string(const CUserHome&)> folder;
    // The answer to the start's question: "y" (read it again, once the hold has ended) or "n"
    // (quit, while it lasts).
    const char* answer;
};

void PrintTo(const Hold_S& h, std::ostream* out)
{
    *out << h.name;
}

std::string sessionList(const CUserHome& home)
{
    return home.sessionsDir() + "/sessionList.db";
}

std::string trackList(const CUserHome& home)
{
    return home.dataFolder() + "/maps/local_tracks.db";
}

std::string sessionsFolder(const CUserHome& home)
{
    return home.sessionsDir();
}

std::string mapsFolder(const CUserHome& home)
{
    return home.dataFolder() + "/maps";
}

const Hold_S kHolds[] = {
    {"session list, read again once let go", sessionList, sessionsFolder, "y"},
    {"session list, quit while held", sessionList, sessionsFolder, "n"},
    {"track list, read again once let go", trackList, mapsFolder, "y"},
};

class LockedWorkspace : public testing::TestWithParam<Hold_S>
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(testenv::exportedPackage(2).empty()) << "the package could not be made";
    }
};
} // namespace

TEST_P(LockedWorkspace, IsSaidAsAnotherProgramsAndNeverMovedAside)
{
    const Hold_S& hold = GetParam();
    CDeadline deadline;
    CUserHome home;
    ASSERT_TRUE(testenv::storeRunsAndEnd(home, deadline, 2));
    const std::vector<Stored_S> before = home.sessions();
    ASSERT_EQ(before.size(), 2u);
    const std::string file = hold.file(home);
    const std::string bytes = testenv::readAll(file);
    const std::vector<std::string> folder = testenv::namesIn(hold.folder(home));

    testenv::CStoreLock other(file, testenv::CStoreLock::kExclusive);
    ASSERT_TRUE(other.held());
    CProgram program(home, deadline);
    // Asked before the main window comes up, once the start has waited for the file.
    std::string box;
    ASSERT_TRUE(program.waitWindow(CProgram::kMessageTitle, &box)) << home.logUtf8();
    std::string text;
    ASSERT_TRUE(program.messageText(box, &text));
    const std::string inUse = "Another program is using " + file + ",";
    EXPECT_NE(text.find(inUse), std::string::npos) << text;
    EXPECT_EQ(text.find("damaged"), std::string::npos) << text;
    EXPECT_TRUE(program.window(CProgram::kMainTitle).empty()) << "the main window came up first";
    EXPECT_EQ(testenv::readAll(file), bytes);
    EXPECT_EQ(testenv::namesIn(hold.folder(home)), folder)
        << "the file was moved aside, or one made beside it";

    if (std::string(hold.answer) == "n")
    {
        ASSERT_TRUE(program.pressInto(box, {"alt+n"}));
        EXPECT_NE(program.waitEnd(), -1) << "the program did not quit";
        EXPECT_TRUE(program.shownBoxesWere({inUse}, "at the start"));
        EXPECT_NE(home.log().find(L"cannot be read (another program holds it): quit"), std::wstring::npos)
            << home.logUtf8();
        other.letGo();
        EXPECT_EQ(testenv::readAll(file), bytes) << "written while another program held it";
        EXPECT_EQ(testenv::namesIn(hold.folder(home)), folder);
    }
    else
    {
        // The other program ends its transaction; Yes reads the file again, and the program
        // comes up on it.
        other.letGo();
        ASSERT_TRUE(program.pressInto(box, {"alt+y"}));
        ASSERT_TRUE(program.waitReady()) << home.logUtf8();
        EXPECT_TRUE(program.shownBoxesWere({inUse}, "at the start"));
        EXPECT_NE(home.log().find(L"is read again"), std::wstring::npos) << home.logUtf8();
        EXPECT_EQ(program.stop(), 0) << home.logUtf8();
        for (const std::string& name : testenv::namesIn(hold.folder(home)))
            EXPECT_EQ(name.find(".damaged-"), std::string::npos) << name << " kept aside";
    }
    EXPECT_EQ(testing::PrintToString(home.sessions()), testing::PrintToString(before));
}

INSTANTIATE_TEST_SUITE_P(Holds, LockedWorkspace, testing::ValuesIn(kHolds),
                         [](const testing::TestParamInfo<Hold_S>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });
