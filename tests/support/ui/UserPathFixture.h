#pragma once
// The program as a user meets it: the real main frame with every service the application
// installs at start-up (the same installProgramServices() call, into the fixture's own set), on
// real stores in the test's temp HOME. Only the outside world is simulated by the tests that use it (drives,
// loggers, a web service, helper programs on PATH); nothing the program fills itself is filled here.

#include "support/ui/FrameFixture.h"

#include <memory>
#include <set>
#include <string>

class CAppStartup;
class trackCmdObj_C;

namespace testenv
{
class ModalScript;

class UserPathFixture : public FrameFixture
{
protected:
    UserPathFixture();
    ~UserPathFixture() override;
    void SetUp() override;
    void TearDown() override;

    // The sport project opened as the program's start-up opens it (the command journal, the
    // project library on the program's folder, the project in a fresh temporary work folder);
    // call it before createFrame, as the application does; again for a later run's start.
    // Closed again at TearDown.
    void startProject();
    // The frame as the program's start makes it. The first start on a workspace asks for the
    // category names once its start-up pass has ended; the user keeps the names offered and
    // presses OK, and the start returns once the question is gone.
    CMainFrame* createFrame();
    // For a test that scripts the dialogs of a start itself (a login, an offer): the question
    // of the workspace's first start is added to `script` at this place; the next createFrame
    // leaves it to the script.
    void expectFirstStartQuestion(ModalScript& script);
    // File > "Import sessions...": `path` chosen in its open dialog, the race type the dialog
    // offers confirmed; any other dialog fails the test.
    void importSessionsFile(const std::string& path);

    std::unique_ptr<CAppStartup> m_startup;
    // The track commands by name, made with the test's project services as start-up makes them.
    std::unique_ptr<trackCmdObj_C> m_trackCommands;

private:
    // True when this start is the workspace's first, the one that asks for the names.
    bool firstStartOfWorkspace();
    std::set<std::string> m_startedWorkspaces;
};
} // namespace testenv
