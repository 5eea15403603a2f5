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
    installProgramServices();
    // The program's data folder (gate files, catalogue) is the one the stores were moved to.
    frameServices().dataFolder = CString(plat::utf8ToWide(m_dataFolder));
    // The project command tables, as start-up registers them once the frame is up.
    if (auto registerTables = sportStartupServices().registerCommandTables)
        registerTables();
}

void UserPathFixture::TearDown()
{
    FrameFixture::TearDown();
}
} // namespace testenv
