#include "support/ui/UserPathFixture.h"

#include "AppStartup.h"
#include "FrameServices.h"
#include "ProgramServices.h"
#include "ShellHelpers.h"

#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/FrameStores.h"
#include "support/TestEnv.h"

#include <filesystem>

namespace testenv
{
void UserPathFixture::SetUp()
{
    FrameFixture::SetUp();
    // The program's own data folder (the gate files, the catalogue, the package and photo
    // folders all live under it), fresh for each test: the desktop's user folders name a new
    // documents folder, and the stores move there.
    writeFile(plat::configFolder() + "/user-dirs.dirs",
              "XDG_DOCUMENTS_DIR=\"" + makeTempDir("documents") + "\"\n");
    m_dataFolder = plat::wideToUtf8(documentsDataFolder().str());
    rerootFrameStores(m_workspace, m_dataFolder);
    installProgramServices();
    // The project command tables, as start-up registers them once the frame is up.
    if (auto registerTables = sportStartupServices().registerCommandTables)
        registerTables();
}

void UserPathFixture::TearDown()
{
    FrameFixture::TearDown();
    std::error_code ec;
    std::filesystem::remove(plat::configFolder() + "/user-dirs.dirs", ec);
}
} // namespace testenv
