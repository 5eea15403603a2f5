#include "support/ui/UserPathFixture.h"

#include "AppStartup.h"
#include "FrameServices.h"
#include "ProgramServices.h"

namespace testenv
{
void UserPathFixture::SetUp()
{
    FrameFixture::SetUp();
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
