#include "support/ui/UserPathFixture.h"

#include "AppStartup.h"
#include "FrameCommands.h"
#include "FrameServices.h"
#include "ProgramServices.h"
#include "ShellHelpers.h"
#include "SportProjMgr.h"

#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/FrameStores.h"
#include "support/TestEnv.h"
#include "support/ui/FileDialogs.h"
#include "support/ui/ModalScript.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace testenv
{
UserPathFixture::UserPathFixture() = default;
UserPathFixture::~UserPathFixture() = default;

void UserPathFixture::startProject()
{
    if (m_startup)
        CSportProjMgr::getInstance()->close();
    m_startup = std::make_unique<CAppStartup>();
    // The command journal carries the program's own folder, where the project library finds its
    // page scripts and images.
    m_startup->initCommandJournal(CString());
    m_startup->services() = sportStartupServices();
    m_startup->prepareConversion(CString(plat::utf8ToWide(m_workspace)));
    m_startup->handOverConversion();
    EXPECT_TRUE(m_startup->prjMgrOpened()) << "the sport project did not open";
}

void UserPathFixture::importSessionsFile(const std::string& path)
{
    ModalScript modal;
    modal.interact("", [path](wxDialog& d) { acceptFileDialog(d, wxString::FromUTF8(path)); });
    modal.answer("", wxID_OK);
    sendCommand(kCmdImportSessions);
    EXPECT_EQ(modal.pending(), 0u);
}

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
    EXPECT_EQ(checkProgramServices(), std::vector<std::string>{}) << "a service the program needs is empty";
    // The project command tables, as start-up registers them once the frame is up.
    if (auto registerTables = sportStartupServices().registerCommandTables)
        registerTables();
}

void UserPathFixture::TearDown()
{
    FrameFixture::TearDown();
    if (m_startup)
        CSportProjMgr::getInstance()->close();
    m_startup.reset();
    std::error_code ec;
    std::filesystem::remove(plat::configFolder() + "/user-dirs.dirs", ec);
}
} // namespace testenv
