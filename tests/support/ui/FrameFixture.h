#pragma once
// The real main frame for GUI tests, on stores re-rooted in fresh folders of the test's temp
// HOME: a workspace (the workspace option points at it) and a data folder for the track stores
// and local_env.db. The frame is made with the fixture's own set of the program's services, so
// a test fills or replaces a service (m_program.frame, m_program.workers, ...) before
// createFrame, and nothing it puts there reaches a later test's frame.

#include "MainFrame.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace testenv
{
class FrameFixture : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the frame; `handOver` runs between construction and loadFrame (as the
    // application's start-up hand-over does), `loaded` right after loadFrame, before any event
    // is served. The window is shown and laid out.
    CMainFrame* createFrame(const std::function<void(CMainFrame&)>& handOver = {},
                            const std::function<void(CMainFrame&)>& loaded = {});
    // Destroys the frame now and waits until it is gone.
    void destroyFrame();
    // A command by its program id, as a menu item sends it.
    void sendCommand(int id);
    // The command's enable rule, as the menu's update asks it (the rule must answer).
    bool commandEnabled(int id);

    // The workspace starts as one whose category names an earlier run set (no question at the
    // frame's start); a fixture that answers the question itself turns it off.
    bool m_bNamesSetBefore = true;
    ProgramServices_S m_program;
    CMainFrame* m_pFrame = nullptr;
    std::string m_workspace;
    std::string m_dataFolder;
};
} // namespace testenv
