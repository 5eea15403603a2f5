#include "support/ui/UserPathFixture.h"

#include "AppStartup.h"
#include "FrameServices.h"
#include "ProgramServices.h"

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
}
} // namespace testenv
