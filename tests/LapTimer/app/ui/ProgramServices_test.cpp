// The start-up install of the program's services: everything the program needs is filled, and a
// service left empty is named (and written to the debug log) at install, where start-up stops,
// not found at its use.

#include "ProgramServices.h"

#include "BrowserServices.h"
#include "FrameServices.h"
#include "PrjCmdObj.h"
#include "TrackCommandUi.h"
#include "WebServiceImpl.h"
#include "hxlImageCodec.h"

#include "Platform/Utf.h"
#include "support/DebugLogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Puts the process-wide sets back as the test found them.
class ProgramServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = frameServices();
        m_tracks = trackCommandServices();
        m_browser = browserServices();
        installProgramServices();
    }
    void TearDown() override
    {
        frameServices() = m_frame;
        trackCommandServices() = m_tracks;
        browserServices() = m_browser;
    }

private:
    FrameServices_S m_frame;
    TrackCommandServices_S m_tracks;
    BrowserServices_S m_browser;
};

TEST_F(ProgramServicesTest, InstallFillsEveryServiceTheProgramNeeds)
{
    EXPECT_EQ(checkProgramServices(), std::vector<std::string>{});
}

TEST_F(ProgramServicesTest, AServiceLeftEmptyIsNamedAndLogged)
{
    // One of each kind of slot: a frame pointer and function, a track command, a browser
    // dialog, a web window and a process-wide interface.
    struct Case
    {
        std::string name;
        std::function<void()> empty;
    };
    const std::vector<Case> cases = {
        {"frameServices().loggerLink", [] { frameServices().loggerLink = nullptr; }},
        {"frameServices().runCutSessionDialog", [] { frameServices().runCutSessionDialog = nullptr; }},
        {"trackCommandServices().chooseLaneLaps", [] { trackCommandServices().chooseLaneLaps = nullptr; }},
        {"browserServices().chooseCompareSessions",
         [] { browserServices().chooseCompareSessions = nullptr; }},
        {"web service news window", [] { installWebService().m_fnNewsDialog = nullptr; }},
        {"image codec (setImageCodec)", [] { setImageCodec(nullptr); }},
        {"project export (program.project.exporter)", [] { programServicesToFill().project.exporter = nullptr; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        installProgramServices();
        c.empty();
        testenv::DebugLogCapture log;
        EXPECT_EQ(checkProgramServices(), std::vector<std::string>{c.name});
        EXPECT_NE(log.text().find(L"[installProgramServices] missing service: " + plat::utf8ToWide(c.name)),
                  std::wstring::npos)
            << plat::wideToUtf8(log.text());
        // Start-up stops there and says which.
        std::ostringstream err;
        EXPECT_FALSE(sayMissingServices(checkProgramServices(), err));
        EXPECT_NE(err.str().find("missing: " + c.name + "\n"), std::string::npos) << err.str();
    }
    std::ostringstream err;
    EXPECT_TRUE(sayMissingServices(installProgramServices(), err));
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(checkProgramServices(), std::vector<std::string>{});
}
} // namespace
