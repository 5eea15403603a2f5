// main() of test_ui: the temp HOME, then a bare wx application on a real display (Xvfb in
// CI) that the tests create their windows under.

#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstring>

namespace
{
class CTestApp : public wxApp
{
public:
    bool OnInit() override { return true; }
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
}

int main(int argc, char** argv)
{
    testenv::setUpTempHome();
    testing::InitGoogleTest(&argc, argv);
    if (onlyListing(argc, argv))
        return RUN_ALL_TESTS();

    wxApp::SetInstance(new CTestApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
    {
        fprintf(stderr, "test_ui: cannot start wx (is there a display?)\n");
        return 1;
    }
    int rc = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    testenv::tearDownTempHome();
    return rc;
}
