// The start-up install of the program's services: everything the program needs is filled, and a
// service left empty is named (and written to the debug log) at install, where start-up stops,
// not found at its use.

#include "ProgramServices.h"

#include "BrowserServices.h"
#include "FrameServices.h"
#include "PrjCmdObj.h"
#include "TrackCommandUi.h"
#include "WebServiceImpl.h"
#include "hxlImageCodecWx.h"

#include "Platform/Utf.h"
#include "support/DebugLogCapture.h"
#include "support/FakeWebService.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The test's own set of the program's services, filled as start-up fills it.
class ProgramServicesTest : public ::testing::Test
{
protected:
    void SetUp() override { installProgramServices(m_program); }

    ProgramServices_S m_program;
};

TEST_F(ProgramServicesTest, InstallFillsEveryServiceTheProgramNeeds)
{
    EXPECT_EQ(checkProgramServices(m_program), std::vector<std::string>{});
}

// The pictures of the project library and the photos are read through the toolkit's images.
TEST_F(ProgramServicesTest, TheImageCodecIsTheToolkits)
{
    EXPECT_NE(dynamic_cast<hxlImageCodecWx_C*>(m_program.imageCodec), nullptr);
}

TEST_F(ProgramServicesTest, AServiceLeftEmptyIsNamedAndLogged)
{
    // One of each kind of slot: a frame pointer and function, a track command, a browser
    // dialog, a web window and a process-wide interface.
    struct Case
    {
        std::string name;
        std::function<void(ProgramServices_S&)> empty;
    };
    const std::vector<Case> cases = {
        {"frame.loggerLink", [](ProgramServices_S& p) { p.frame.loggerLink = nullptr; }},
        {"frame.runCutSessionDialog", [](ProgramServices_S& p) { p.frame.runCutSessionDialog = nullptr; }},
        {"trackCommands.chooseLaneLaps",
         [](ProgramServices_S& p) { p.trackCommands.chooseLaneLaps = nullptr; }},
        {"browser.chooseCompareSessions",
         [](ProgramServices_S& p) { p.browser.chooseCompareSessions = nullptr; }},
        {"web service news window",
         [](ProgramServices_S& p) { installWebService(p).m_fnNewsDialog = nullptr; }},
        {"imageCodec", [](ProgramServices_S& p) { p.imageCodec = nullptr; }},
        {"project export (program.project.exporter)",
         [](ProgramServices_S& p) { p.project.exporter = nullptr; }},
        {"project.progress", [](ProgramServices_S& p) { p.project.progress = nullptr; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        installProgramServices(m_program);
        c.empty(m_program);
        testenv::DebugLogCapture log;
        EXPECT_EQ(checkProgramServices(m_program), std::vector<std::string>{c.name});
        EXPECT_NE(log.text().find(L"[installProgramServices] missing service: " + plat::utf8ToWide(c.name)),
                  std::wstring::npos)
            << plat::wideToUtf8(log.text());
        // Start-up stops there and says which.
        std::ostringstream err;
        EXPECT_FALSE(sayMissingServices(checkProgramServices(m_program), err));
        EXPECT_NE(err.str().find("missing: " + c.name + "\n"), std::string::npos) << err.str();
    }
    std::ostringstream err;
    EXPECT_TRUE(sayMissingServices(installProgramServices(m_program), err));
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(checkProgramServices(m_program), std::vector<std::string>{});
}

// Two programs' services filled side by side: what one holds never reaches the other's installed
// code, which reads the set it was installed into.
TEST_F(ProgramServicesTest, InstalledServicesReadTheSetTheyWereInstalledInto)
{
    ProgramServices_S other;
    installProgramServices(other);
    testenv::FakeWebService web;
    web.m_bUserLogin = false;
    WebUser_S user;
    user.uid = 7;
    user.name = L"bo";
    user.token = L"t";
    web.setUser(user);
    m_program.frame.webService = &web;
    other.frame.webService = nullptr;

    EXPECT_TRUE(m_program.browser.webClientPresent());
    EXPECT_FALSE(m_program.browser.userLoginEnabled());
    EXPECT_EQ(m_program.browser.lastUser().uid, 7);
    EXPECT_TRUE(m_program.browser.lastUser().hasToken);
    EXPECT_FALSE(other.browser.webClientPresent());
    EXPECT_FALSE(other.browser.userLoginEnabled());
    EXPECT_EQ(other.browser.lastUser().uid, 0);
    EXPECT_FALSE(other.browser.runLoginDialog());
    EXPECT_EQ(checkProgramServices(other), std::vector<std::string>{"frame.webService"});
}
} // namespace
