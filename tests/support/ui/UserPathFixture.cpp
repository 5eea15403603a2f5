#include "support/ui/UserPathFixture.h"

#include "AppStartup.h"
#include "FrameServices.h"
#include "ProgramServices.h"
#include "ShellHelpers.h"
#include "SportProjMgr.h"

#include <gtest/gtest.h>

#include "Platform/Utf.h"

namespace testenv
{
void UserPathFixture::SetUp()
{
    FrameFixture::SetUp();
    // The program has one data folder: the one its stores were moved to (the track gates files
    // beside the track store).
    frameServices().dataFolder = CString(plat::utf8ToWide(m_dataFolder));
    installProgramServices();
    // The project command tables, as start-up registers them once the frame is up.
    if (auto registerTables = sportStartupServices().registerCommandTables)
        registerTables();
}

void UserPathFixture::TearDown()
{
    FrameFixture::TearDown();
    if (m_bSportDatabase)
        CSportProjMgr::getInstance()->close();
    m_bSportDatabase = false;
}

void UserPathFixture::startSportDatabase()
{
    if (m_bSportDatabase)
        CSportProjMgr::getInstance()->close();
    CAppStartup startup;
    startup.services() = sportStartupServices();
    startup.initPrjMgr(makeTempWorkFolder());
    m_bSportDatabase = startup.prjMgrOpened();
    ASSERT_TRUE(m_bSportDatabase);
}
} // namespace testenv
