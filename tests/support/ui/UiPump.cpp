/*
 * Dispatches GUI events in short rounds from the calling thread. The waiting functions all rest on
 * pumpUntil, which repeats a round, a check of the condition and a short sleep; a worker's end is
 * just another such condition. Flushing requests to the display is separate from this loop.
 */
#include "support/ui/UiPump.h"

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>

#include <dlfcn.h>

#include <atomic>
#include <memory>
#include <thread>

namespace testenv
{
namespace
{
void dispatchOnce()
{
    // Outside a running loop (the test program has none) a temporary loop does the yielding.
    std::unique_ptr<wxEventLoopBase> temporary;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (!loop)
    {
        temporary.reset(wxTheApp->GetTraits()->CreateEventLoop());
        loop = temporary.get();
    }
    // Declared after the temporary loop, so it restores the previous active loop before that one
    // is deleted.
    wxEventLoopActivator activate(loop);
    loop->YieldFor(wxEVT_CATEGORY_ALL);
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
}
} // namespace

void syncWindowSystem()
{
    // Through the GTK library the toolkit has loaded (no GTK headers in the tests).
    using Display_F = void* (*)();
    using Sync_F = void (*)(void*);
    const auto display = reinterpret_cast<Display_F>(dlsym(RTLD_DEFAULT, "gdk_display_get_default"));
    const auto sync = reinterpret_cast<Sync_F>(dlsym(RTLD_DEFAULT, "gdk_display_sync"));
    if (display && sync && display())
        sync(display());
}

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;)
    {
        // Dispatching comes before both checks, so even a limit of 0 gives one round and one test
        // of the condition.
        dispatchOnce();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void pumpFor(std::chrono::milliseconds span)
{
    pumpUntil([] { return false; }, span);
}

void runOnWorker(const std::function<void()>& calls, std::chrono::milliseconds limit)
{
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        calls();
        finished = true;
    });
    pumpUntil([&] { return finished.load(); }, limit);
    // The limit ends only the dispatching; the join still waits for the worker, which uses this
    // function's locals by reference.
    worker.join();
}
} // namespace testenv
