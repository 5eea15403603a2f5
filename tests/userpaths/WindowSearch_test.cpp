// The path tests' own eyes: every path finds the program's windows on an X display it shares
// with the other tests' programs, whose windows come and go meanwhile. A window that is up must
// be found at every look, however many others go during it: a look that read a box as gone let
// a path test walk past a message box it had not answered (it then met it before a menu).

#include "support/ProgramWindows.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using DisplayPtr = std::unique_ptr<Display, int (*)(Display*)>;

DisplayPtr openDisplay()
{
    return DisplayPtr(XOpenDisplay(nullptr), XCloseDisplay);
}
} // namespace

TEST(WindowSearch, AWindowThatIsUpIsFoundAtEveryLookWhileOtherWindowsComeAndGo)
{
    const DisplayPtr own = openDisplay();
    ASSERT_TRUE(own) << "no X display";
    Display* d = own.get();
    // A window of this process as a program's top-level window is: mapped, titled, its pid on it.
    const Window box = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 40, 20, 0, 0, 0);
    XStoreName(d, box, "Lapmira");
    const long pid = getpid();
    XChangeProperty(d, box, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XMapWindow(d, box);
    XSync(d, False);

    // Another program's windows, made and destroyed without a pause on a connection of their own.
    std::atomic<bool> stop{false};
    std::thread others([&stop] {
        const DisplayPtr churn = openDisplay();
        Display* c = churn.get();
        while (c && !stop)
        {
            Window windows[20];
            for (Window& w : windows)
            {
                w = XCreateSimpleWindow(c, DefaultRootWindow(c), 0, 0, 10, 10, 0, 0, 0);
                XMapWindow(c, w);
            }
            XSync(c, False);
            for (Window w : windows)
                XDestroyWindow(c, w);
            XSync(c, False);
        }
    });
    int missed = 0;
    const int looks = 200;
    for (int i = 0; i < looks; ++i)
    {
        if (testenv::findProgramWindow(static_cast<int>(pid), "^Lapmira$") != std::to_string(box))
            ++missed;
    }
    stop = true;
    others.join();
    EXPECT_EQ(missed, 0) << "the window that was up all along was missing at " << missed << " of " << looks
                         << " looks";
    EXPECT_EQ(testenv::findProgramWindows(static_cast<int>(pid)), std::vector<std::string>{std::to_string(box)});
    XDestroyWindow(d, box);
    XSync(d, False);
}
