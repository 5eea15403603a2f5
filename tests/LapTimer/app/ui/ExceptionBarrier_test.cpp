// The application's exception barrier: an exception thrown by a command handler, run by the
// application's own main loop, ends in the debug log and one message, and asks for the end of
// the program instead of crashing it.

#include "cyclingApp.h"

#include "LangString.h"

#include "support/DebugLogCapture.h"
#include "support/FakeGuiServices.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace
{
constexpr int kThrowingCommand = 4711;

// The program's application object in place of the test program's for one test: its main loop
// runs the events, its barrier catches what they throw.
class ProgramAppScope
{
public:
    ProgramAppScope() : m_pPrevious(wxApp::GetInstance())
    {
        m_pApp = new CcyclingApp;
        wxApp::SetInstance(m_pApp);
        // Ending the test program is not the test's to do: the end is counted and ends the loop.
        m_pApp->setExceptionEnd([this] {
            ++m_nEndsAsked;
            m_pApp->ExitMainLoop();
        });
    }
    ~ProgramAppScope()
    {
        delete m_pApp;
        wxApp::SetInstance(m_pPrevious);
    }

    CcyclingApp& app() { return *m_pApp; }
    int endsAsked() const { return m_nEndsAsked; }

    // Runs the application's main loop until it ends, or for at most 20 s.
    void runMainLoop()
    {
        wxTimer guard;
        guard.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            ADD_FAILURE() << "the main loop did not end";
            m_pApp->ExitMainLoop();
        });
        guard.StartOnce(20000);
        m_pApp->MainLoop();
    }

private:
    // The application object withdraws the GUI services as it goes; the test program's come
    // back after it, or later workers would post their results on their own threads.
    testenv::CScopedGuiServices m_services{guiServices()};
    wxAppConsole* m_pPrevious;
    CcyclingApp* m_pApp = nullptr;
    int m_nEndsAsked = 0;
};

std::wstring barrierMessage()
{
    CString text;
    loadLangString(1860, text);
    return text.GetString();
}
} // namespace

TEST(ExceptionBarrier, ACommandHandlersExceptionIsLoggedToldOnceAndEndsTheProgram)
{
    // A posted command (the pending-event path) and a timer (a toolkit callback) reach the
    // barrier by different ways.
    struct Case_S
    {
        const char* how;
        bool byTimer;
    };
    for (const Case_S& c : {Case_S{"posted command", false}, Case_S{"timer", true}})
    {
        SCOPED_TRACE(c.how);
        testenv::DebugLogCapture log;
        ProgramAppScope scope;
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Barrier");
        int calls = 0;
        frame->Bind(
            wxEVT_MENU,
            [&calls](wxCommandEvent&) {
                ++calls;
                throw std::runtime_error("device storage went away");
            },
            kThrowingCommand);
        frame->Show();
        wxTimer timer(frame);
        frame->Bind(wxEVT_TIMER, [frame](wxTimerEvent&) {
            wxCommandEvent command(wxEVT_MENU, kThrowingCommand);
            frame->ProcessWindowEvent(command);
        });
        testenv::ModalScript script;
        script.answer("Lapmira", wxID_OK);
        if (c.byTimer)
            timer.StartOnce(10);
        else
        {
            // A second command throws too while the first one's end is on its way: logged, not
            // told again.
            wxQueueEvent(frame, new wxCommandEvent(wxEVT_MENU, kThrowingCommand));
            wxQueueEvent(frame, new wxCommandEvent(wxEVT_MENU, kThrowingCommand));
        }
        scope.runMainLoop();

        EXPECT_EQ(scope.endsAsked(), 1);
        ASSERT_EQ(script.messages().size(), 1u);
        EXPECT_EQ(script.messages()[0].ToStdWstring(), barrierMessage());
        const std::wstring text = log.text();
        EXPECT_NE(text.find(L"[OnExceptionInMainLoop] exception: type std::runtime_error, what() "
                            L"\"device storage went away\"; in handler: wxFrame, event type " +
                            std::to_wstring(wxEVT_MENU) + L", id " + std::to_wstring(kThrowingCommand)),
                  std::wstring::npos)
            << wxString(text).utf8_string();
        size_t lines = 0;
        for (size_t at = text.find(L"[OnExceptionInMainLoop]"); at != std::wstring::npos;
             at = text.find(L"[OnExceptionInMainLoop]", at + 1))
            ++lines;
        EXPECT_EQ(lines, size_t(calls)) << "every exception is logged";
        timer.Stop();
        frame->Destroy();
    }
    testenv::pumpFor(std::chrono::milliseconds(20));
}

TEST(ExceptionBarrier, AnExceptionThatLeftTheMainLoopIsLoggedAndTold)
{
    testenv::DebugLogCapture log;
    ProgramAppScope scope;
    testenv::ModalScript script;
    script.answer("Lapmira", wxID_OK);
    try
    {
        throw 42;
    }
    catch (...)
    {
        scope.app().OnUnhandledException();
    }
    EXPECT_EQ(scope.endsAsked(), 1) << "asked at once: no loop runs any more";
    EXPECT_EQ(script.messages().size(), 1u);
    EXPECT_NE(log.text().find(L"[OnUnhandledException] exception: type int; in handler: unknown"),
              std::wstring::npos)
        << wxString(log.text()).utf8_string();
}
