#pragma once
// The toolkit, started once for the benchmarks that make real windows; false without a display
// (run those under xvfb-run).

#include <wx/app.h>
#include <wx/init.h>

#include <cstdlib>

inline bool startWx()
{
    static bool ok = [] {
        if (!std::getenv("DISPLAY"))
            return false;
        static int argc = 1;
        static char name[] = "lapmira_bench";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp);
        return wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
    }();
    return ok;
}
