#include "support/ui/UserPathFixture.h"

#include "AppStartup.h"
#include "DlgNodeNameEditor.h"
#include "FrameCommands.h"
#include "FrameServices.h"
#include "ProgramServices.h"
#include "ShellHelpers.h"
#include "StartupWebClient.h"
#include "SportProjMgr.h"
#include "TrackCmdObj.h"

#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/FrameStores.h"
#include "support/TestEnv.h"
#include "support/ui/FileDialogs.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>

#include <chrono>
#include <filesystem>

namespace testenv
{
namespace
{
// The category names question as the user answers it: the names offered kept, OK pressed.
void keepOfferedCategoryNames(ModalScript& script)
{
    script.drive("", [](wxDialog& shown) {
        ASSERT_NE(dynamic_cast<CDlgNodeNameEditor*>(&shown), nullptr) << "not the category names question";
        EXPECT_TRUE(pressButton(shown, wxID_OK));
    });
}

bool namesQuestionOpen()
{
    for (wxWindow* w : wxTopLevelWindows)
    {
        if (dynamic_cast<CDlgNodeNameEditor*>(w))
            return true;
    }
    return false;
}
} // namespace

UserPathFixture::UserPathFixture()
{
    // The program asks for the names itself; the path answers it.
    m_bNamesSetBefore = false;
}
UserPathFixture::~UserPathFixture() = default;

void UserPathFixture::startProject()
{
    if (m_startup)
        CSportProjMgr::getInstance()->close();
    m_startup = std::make_unique<CAppStartup>();
    // The command journal carries the program's own folder, where the project library finds its
    // page scripts and images.
    m_startup->initCommandJournal(CString());
    m_startup->services() = sportStartupServices(m_program.imageCodec);
    m_startup->prepareConversion(CString(plat::utf8ToWide(m_workspace)));
    m_startup->handOverConversion();
    EXPECT_TRUE(m_startup->prjMgrOpened()) << "the sport project did not open";
}

bool UserPathFixture::firstStartOfWorkspace()
{
    return m_startedWorkspaces.insert(m_workspace).second;
}

CMainFrame* UserPathFixture::createFrame()
{
    // As the application's start does before it makes its frame.
    if (startupWebClient_V* web = m_program.startupWebClient)
        web->openUserInfoStore();
    if (!firstStartOfWorkspace())
        return FrameFixture::createFrame();
    ModalScript script;
    keepOfferedCategoryNames(script);
    CMainFrame* frame = FrameFixture::createFrame();
    if (frame)
    {
        EXPECT_TRUE(pumpUntil([&] { return script.pending() == 0; }, std::chrono::seconds(60)))
            << "the first start did not ask for the category names";
        EXPECT_TRUE(pumpUntil([] { return !namesQuestionOpen(); }));
    }
    return frame;
}

void UserPathFixture::expectFirstStartQuestion(ModalScript& script)
{
    if (firstStartOfWorkspace())
        keepOfferedCategoryNames(script);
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
    installProgramServices(m_program);
    EXPECT_EQ(checkProgramServices(m_program), std::vector<std::string>{})
        << "a service the program needs is empty";
    // The project command tables, as start-up registers them once the frame is up.
    m_trackCommands = std::make_unique<trackCmdObj_C>(m_program.project);
    if (auto registerTables = sportStartupServices(m_program.imageCodec).registerCommandTables)
        registerTables(*m_trackCommands);
}

void UserPathFixture::TearDown()
{
    FrameFixture::TearDown();
    m_trackCommands.reset();
    if (m_startup)
        CSportProjMgr::getInstance()->close();
    m_startup.reset();
    std::error_code ec;
    std::filesystem::remove(plat::configFolder() + "/user-dirs.dirs", ec);
}
} // namespace testenv
