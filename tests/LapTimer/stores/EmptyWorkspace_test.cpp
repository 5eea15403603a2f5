// Nothing sets the workspace option before start-up does: until then every store that builds
// its path from the workspace must refuse, say so in the debug log, and write no file (a path
// built from the empty option would name the file-system root or the current folder).

#include "NewSessListDb.h"
#include "RoadbookDb.h"
#include "SessDb.h"
#include "SessListDb.h"

#include "RegistrySetting.h"
#include "support/DebugLogCapture.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace
{
class EmptyWorkspaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = CRegistrySetting::g_GetWorkspaceLocation();
        CRegistrySetting::g_SetWorkspaceLocation(CString());
        // Relative paths would land here.
        m_oldCwd = std::filesystem::current_path();
        m_cwd = testenv::makeTempDir("cwd");
        std::filesystem::current_path(m_cwd);
    }
    void TearDown() override
    {
        std::filesystem::current_path(m_oldCwd);
        CRegistrySetting::g_SetWorkspaceLocation(m_saved);
        CSessListDb::getInstance()->initPath();
        CRoadbookDb::getInstance()->reRoot(m_saved);
    }

    CString m_saved;
    std::filesystem::path m_oldCwd;
    std::string m_cwd;
};

TEST_F(EmptyWorkspaceTest, StoresRefuseWithTheirLogLineAndWriteNoFile)
{
    // An id no other test uses, so a file at the root would be this test's own.
    constexpr int kId = 987651;
    struct Case
    {
        const char* what;
        std::function<bool()> call;
        const wchar_t* line;
    };
    const Case cases[] = {
        {"points file",
         [] {
             CSessDb points(kId, L"K-5200");
             return points.setFrequency(10);
         },
         L"[CSessDb::openDb] err: no workspace folder\n"},
        {"session list",
         [] {
             CSessListDb::getInstance()->initPath();
             SessList_S s;
             return CSessListDb::getInstance()->insertSession(s) != 0;
         },
         L"[CSessListDb::openDb] err: no workspace folder\n"},
        {"roadbook",
         [] {
             CRoadbookDb::getInstance()->reRoot(CString());
             Roadbook_S entry;
             entry.sessId = kId;
             return CRoadbookDb::getInstance()->insertRoadbook(&entry, 1);
         },
         L"[CRoadbookDb::openDb] err: no workspace folder\n"},
        {"downloaded session list",
         [] {
             CNewSessListDb sessions{CString()};
             SessList_S s;
             return sessions.insertSession(&s);
         },
         L"[CNewSessListDb::openDb] err: no database path\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        testenv::DebugLogCapture log;
        EXPECT_FALSE(c.call());
        EXPECT_NE(std::wstring::npos, log.text().find(c.line)) << log.text();
    }
    EXPECT_FALSE(std::filesystem::exists("/sessions/sess_" + std::to_string(kId) + ".db"));
    EXPECT_TRUE(std::filesystem::is_empty(m_cwd));
}
} // namespace
