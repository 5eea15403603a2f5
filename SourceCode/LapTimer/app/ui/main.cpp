// Entry point of the program.

#include "cyclingApp.h"

#include "MessageLocale.h"

#include "Platform/Allocator.h"

#include <cstdio>
#include <cstdlib>

// Here rather than beside the class: the linker pulls the class in through this.
wxIMPLEMENT_APP_NO_MAIN(CcyclingApp);

int main(int argc, char** argv)
{
    // While the process has this one thread: the locale is set once, for every display language.
    prepareProcessLocale();
    plat::tuneAllocator();
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    if ((!x || !*x) && (!wl || !*wl))
    {
        std::fprintf(stderr,
                     "Lapmira needs a graphical display: neither DISPLAY nor WAYLAND_DISPLAY is set.\n");
        return 2;
    }
    const int rc = wxEntry(argc, argv);
    // A start that ended before the message loop (another instance took over, or a failure).
    return rc == -1 ? startupExitCode() : rc;
}
