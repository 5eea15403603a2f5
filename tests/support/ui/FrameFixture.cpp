/*
 * Gives each GUI test a real main frame over stores in a new temp folder and drives it by sending
 * it events directly. SetUp must run before createFrame, which sets the m_pFrame that the command
 * helpers dereference unchecked. TearDown destroys the frame through the same path a test may use
 * earlier.
 */
#include "support/ui/FrameFixture.h"

#include "FrameCommandTable.h"

#include "support/Files.h"
#include "support/FrameStores.h"
#include "support/TestEnv.h"
#include "support/ui/UiPump.h"

#include <wx/app.h>
#include <wx/window.h>

#include <filesystem>

namespace testenv
{
void FrameFixture::SetUp()
{
    const std::string root = makeTempDir("frame");
    m_workspace = root + "/Lapmira_Workspace";
    m_dataFolder = root + "/data";
    rerootFrameStores(m_workspace, m_dataFolder);
    // Names set: a workspace whose names were never set asks for them once the frame runs.
    if (m_bNamesSetBefore)
        writeFile(m_workspace + "/sessions/category_name.txt",
                  std::string("\xFF\xFE", 2) + std::string("A\0,\0,\0,\0,\0,\0", 12));
    // The flag is process-wide and the program has one frame: each test's frame starts afresh.
    g_bAppClosing = false;
}

// The flag is reset after the frame has gone, so a value set while it closes does not stay for
// later tests.
void FrameFixture::TearDown()
{
    destroyFrame();
    g_bAppClosing = false;
}

// While handOver runs, m_pFrame is not yet set, so the callback must use its argument.
CMainFrame* FrameFixture::createFrame(const std::function<void(CMainFrame&)>& handOver,
                                      const std::function<void(CMainFrame&)>& loaded)
{
    auto* frame = new CMainFrame(m_program);
    if (handOver)
        handOver(*frame);
    if (!frame->loadFrame())
    {
        ADD_FAILURE() << "the frame could not be created";
        return nullptr;
    }
    m_pFrame = frame;
    if (loaded)
        loaded(*frame);
    frame->Show();
    pumpUntil([frame] { return frame->IsShownOnScreen(); });
    pumpFor(std::chrono::milliseconds(50));
    return frame;
}

void FrameFixture::sendCommand(int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(m_pFrame);
    m_pFrame->ProcessWindowEvent(event);
}

bool FrameFixture::commandEnabled(int id)
{
    wxUpdateUIEvent event(frameMenuItemId(id));
    event.SetEventObject(m_pFrame);
    m_pFrame->ProcessWindowEvent(event);
    // Without a handler that calls Enable, GetEnabled would say nothing about the command.
    EXPECT_TRUE(event.GetSetEnabled()) << id;
    return event.GetEnabled();
}

// Does nothing without a frame, so a second call is harmless.
void FrameFixture::destroyFrame()
{
    if (!m_pFrame)
        return;
    wxWindow* frame = m_pFrame;
    m_pFrame = nullptr;
    // Destroy defers deletion of a top-level window, so events are pumped until it leaves the
    // list; the old pointer is only compared, not dereferenced.
    frame->Destroy();
    pumpUntil([frame] { return !wxTopLevelWindows.Find(frame); });
}
} // namespace testenv
