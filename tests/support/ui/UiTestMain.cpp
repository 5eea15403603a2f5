// main() of test_ui: the temp HOME, a private X server (see PrivateDisplay.h), then a bare wx
// application on it that the tests create their windows under, with the program's own GUI
// services installed (a test that scripts answers installs a fake for its scope).

#include "LiteralCatalogue.h"
#include "WxGuiServices.h"

#include "support/NoSyncVfs.h"
#include "support/SkipReport.h"
#include "support/TestEnv.h"
#include "support/ui/PrivateDisplay.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
class CTestApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

// What one test closed is gone from the display before the next starts: a later test that
// drives another program with the display's own keyboard must not find a closed window of ours.
class CDisplaySync : public testing::EmptyTestEventListener
{
    void OnTestEnd(const testing::TestInfo&) override { testenv::syncWindowSystem(); }
};

// Every test ends with the test program's GUI services installed again. Without them a worker's
// result runs on the worker's own thread (the headless way), and later tests fail or crash far
// from the test that left them out; this names that test and puts them back.
class CGuiServicesKept : public testing::EmptyTestEventListener
{
public:
    explicit CGuiServicesKept(guiServices_V& installed) : m_installed(installed) {}

private:
    void OnTestEnd(const testing::TestInfo&) override
    {
        if (&guiServices() == &m_installed)
            return;
        ADD_FAILURE() << "the test ended with other GUI services installed than the test program's";
        setGuiServices(&m_installed);
    }

    guiServices_V& m_installed;
};

bool onlyListing(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    }
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    testenv::setUpTempHome();
    testenv::skipDiskFlushes();
    // Registered after the temp HOME's own handler, so it runs first: the server's files live
    // in that HOME.
    std::atexit(testenv::stopPrivateDisplay);
    testing::InitGoogleTest(&argc, argv);
    if (onlyListing(argc, argv))
        return RUN_ALL_TESTS();

    std::string error;
    if (!testenv::startPrivateDisplay(testenv::tempHome() + "/Xauthority", error))
    {
        std::fprintf(stderr, "test_ui: cannot start the X server: %s\n", error.c_str());
        return 1;
    }
    wxApp::SetInstance(new CTestApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
    {
        std::fprintf(stderr, "test_ui: cannot start wx on DISPLAY=%s\n", std::getenv("DISPLAY"));
        return 1;
    }
    // The toolkit's own log messages go to the test's output: its default target keeps them for
    // a message box shown as wx ends, which nobody answers, and the test program would never end.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    int rc = 0;
    {
        CWxGuiServices services(nullptr);
        setGuiServices(&services);
        // As the program does at start: the windows' captions follow each language switch.
        installLiteralCatalogue();
        testing::UnitTest::GetInstance()->listeners().Append(new CDisplaySync);
        testing::UnitTest::GetInstance()->listeners().Append(new CGuiServicesKept(services));
        testenv::installSkipReport();
        rc = testenv::runResult(RUN_ALL_TESTS());
        setGuiServices(nullptr);
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
