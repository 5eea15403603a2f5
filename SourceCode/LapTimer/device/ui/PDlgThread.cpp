/*
 * Lets any thread drive a wait window that only the GUI thread touches. The setters write the
 * wanted state into Shared under its mutex and post a sync; on the GUI thread CPDlgGuiSide takes a
 * snapshot of that state and creates, updates, hides or ends the window to match. Delays are
 * worked out from stored times, with timers only prompting another sync. runOnWorker builds on
 * this to run a job on a worker thread while a nested event loop keeps the window alive.
 */
#include "PDlgThread.h"

#include "GuiServices.h"
#include "PDlg.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/thread.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace
{
// Work whose show request is withdrawn within this time never brings up a window.
constexpr int64_t kShowDelayMs = 500;
// Applies only to a window that is visible at close; otherwise it ends at once.
constexpr int64_t kLingerMs = 1000;

class CPDlgGuiSide;
} // namespace

// Held jointly by the holder, the GUI side and queued syncs, so it outlives whichever of them goes
// first.
struct CPDlgThread::Shared
{
    explicit Shared(devClock_V& c) : clock(&c) {}

    // The holder's clock while it lives; the system clock once it is gone (under mutex).
    devClock_V* clock;
    // Guards the plain fields from clock to closedAtMs.
    std::mutex mutex;
    CString caption{L"Please wait..."};
    CString button{L"Cancel"};
    CString line1;
    CString line2;
    // Counts setCaption calls, which lets the GUI side tell a new caption from one it has already
    // dealt with.
    unsigned captionVersion = 0;
    int maximum = 100;
    int pos = 0;
    // Set by setPosMax and cleared by take, so a position is handed to the bar once.
    bool posPending = false;
    bool noCancel = false;
    bool showRequested = false;
    bool ended = false;
    int64_t showAtMs = 0;
    bool closed = false;
    int64_t closedAtMs = 0;

    // Decides whether setPosMax keeps a position. It stays true through hide, but not through
    // endDialog.
    std::atomic<bool> windowExists{false};
    std::atomic<bool> cancelled{false};

    // The GUI thread's side; touched on the GUI thread only.
    CPDlgGuiSide* gui = nullptr;
    // Once true, late syncs return early instead of creating a new GUI side.
    bool finished = false;
};

namespace
{
// A copy made under one lock, so the window calls run without the mutex. The fields must stay in
// the order of the initialiser in take.
struct Snapshot
{
    CString caption, button, line1, line2;
    unsigned captionVersion = 0;
    int maximum = 100;
    int pos = 0;
    bool posPending = false;
    bool noCancel = false;
    bool showRequested = false;
    bool ended = false;
    int64_t showAtMs = 0;
    bool closed = false;
    int64_t closedAtMs = 0;
    int64_t nowMs = 0;
};

// The delays run on the window's clock: a test that moves its own clock decides exactly what
// falls inside them; the timers only wake the GUI side to look again.
int msLeft(int64_t nowMs, int64_t fromMs, int64_t spanMs)
{
    // Shown at 10000 with a span of 500, 300 ms are left at 10200 and -100 at 10600; zero or less
    // means due. The clamp keeps the result within an int.
    const int64_t left = fromMs + spanMs - nowMs;
    return static_cast<int>(std::clamp<int64_t>(left, INT32_MIN, INT32_MAX));
}

// Owns the window and its two timers on the GUI thread, from the holder's first change until
// the window is gone after close.
class CPDlgGuiSide : public wxEvtHandler
{
public:
    explicit CPDlgGuiSide(std::shared_ptr<CPDlgThread::Shared> shared) : m_shared(std::move(shared))
    {
        m_showTimer.SetOwner(this);
        m_closeTimer.SetOwner(this);
        // Both timers share one handler, as sync finds out from the snapshot what is due.
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { sync(); });
    }

    CPDlg* window() const { return m_pDlg && m_pDlg->hasWindow() ? m_pDlg : nullptr; }

    void sync()
    {
        const Snapshot s = take();
        if (m_shared->finished)
            return;
        // Closing outranks any show request and is final.
        if (s.closed)
        {
            m_showTimer.Stop();
            if (!m_bVisible)
            {
                finish();
                return;
            }
            // The last texts and position still reach the window while it lingers.
            apply(s);
            const int left = msLeft(s.nowMs, s.closedAtMs, kLingerMs);
            // Closed at 20000 and synced at 20400, the timer gets 600 ms; at 21000 the window
            // ends. A running timer is left alone, so further syncs do not restart it.
            if (left <= 0)
                finish();
            else if (!m_closeTimer.IsRunning())
                m_closeTimer.StartOnce(left);
            return;
        }
        if (s.showRequested)
        {
            if (!m_bVisible)
            {
                // Counted from the latest show call, so calling show again while waiting starts
                // the delay afresh.
                const int left = msLeft(s.nowMs, s.showAtMs, kShowDelayMs);
                if (left <= 0)
                    showNow(s);
                else
                    m_showTimer.StartOnce(left);
            }
        }
        else
        {
            m_showTimer.Stop();
            if (m_bVisible)
            {
                m_pDlg->Hide();
                m_bVisible = false;
            }
            // endDialog has cleared this already, but a showNow under way at that moment may have
            // set it again.
            if (s.ended)
                m_shared->windowExists = false;
        }
        apply(s);
    }

private:
    Snapshot take()
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        CPDlgThread::Shared& d = *m_shared;
        Snapshot s{d.caption, d.button, d.line1,      d.line2,    d.captionVersion,
                   d.maximum, d.pos,    d.posPending, d.noCancel, d.showRequested,
                   d.ended,   d.showAtMs, d.closed,   d.closedAtMs, d.clock->nowMs()};
        d.posPending = false;
        return s;
    }

    void showNow(const Snapshot& s)
    {
        if (!m_pDlg)
        {
            m_pDlg = new CPDlg(nullptr);
            std::weak_ptr<CPDlgThread::Shared> weak = m_shared;
            m_pDlg->setCancelHandler([weak] {
                if (auto shared = weak.lock())
                    shared->cancelled = true;
            });
        }
        m_pDlg->m_strCaption = s.caption;
        m_pDlg->m_strButton = s.button;
        m_pDlg->m_strLine1 = s.line1;
        m_pDlg->m_strLine2 = s.line2;
        // A cancel from an earlier showing does not count for this one.
        m_shared->cancelled = false;
        m_pDlg->clearCancelled();
        // A window hidden before is reused and reset. If creation fails, m_bVisible stays false
        // and a later sync tries again.
        if (m_pDlg->hasWindow())
            m_pDlg->initDialog();
        else if (!m_pDlg->createWindow())
            return;
        m_nCaptionVersion = s.captionVersion;
        {
            // Positions given before the window existed are lost; the new window starts empty.
            std::lock_guard<std::mutex> lock(m_shared->mutex);
            m_shared->posPending = false;
            m_shared->windowExists = true;
        }
        m_pDlg->showCancelButton(!s.noCancel);
        m_pDlg->Show();
        m_pDlg->Raise();
        m_bVisible = true;
    }

    void apply(const Snapshot& s)
    {
        // After endDialog the hidden window still exists but gets no updates until it is shown
        // again.
        if (!window() || !m_shared->windowExists)
            return;
        // Only stored: the label changes at the next Cancel click or showing.
        m_pDlg->m_strButton = s.button;
        if (s.captionVersion != m_nCaptionVersion)
        {
            m_pDlg->SetTitle(s.caption.GetString());
            m_nCaptionVersion = s.captionVersion;
        }
        m_pDlg->setLineText(1, s.line1);
        m_pDlg->setLineText(2, s.line2);
        if (s.noCancel)
            m_pDlg->showCancelButton(false);
        if (s.posPending)
            m_pDlg->setProgress(s.pos, s.maximum);
    }

    void finish()
    {
        m_showTimer.Stop();
        m_closeTimer.Stop();
        if (m_pDlg)
        {
            // Destroy may delete the dialog later, so the handler is cut off first.
            m_pDlg->setCancelHandler(nullptr);
            // A dialog whose native window was never created can be deleted directly.
            if (m_pDlg->hasWindow())
                m_pDlg->Destroy();
            else
                delete m_pDlg;
            m_pDlg = nullptr;
        }
        m_bVisible = false;
        m_shared->windowExists = false;
        m_shared->finished = true;
        m_shared->gui = nullptr;
        // Not from inside a timer's own handler.
        if (wxTheApp)
            wxTheApp->CallAfter([this] { delete this; });
    }

    std::shared_ptr<CPDlgThread::Shared> m_shared;
    wxTimer m_showTimer;
    wxTimer m_closeTimer;
    CPDlg* m_pDlg = nullptr;
    unsigned m_nCaptionVersion = 0;
    bool m_bVisible = false;
};

void syncOnGuiThread(const std::shared_ptr<CPDlgThread::Shared>& shared)
{
    if (shared->finished)
        return;
    // Made at the first sync, even one that only reports a close; it then finishes immediately.
    if (!shared->gui)
        shared->gui = new CPDlgGuiSide(shared);
    shared->gui->sync();
}
} // namespace

CPDlgThread::CPDlgThread(devClock_V& clock) : m_pShared(std::make_shared<Shared>(clock)) {}

CPDlgThread::~CPDlgThread()
{
    bool closed;
    {
        std::lock_guard<std::mutex> lock(m_pShared->mutex);
        // Read in a block of its own, because close locks the same non-recursive mutex.
        closed = m_pShared->closed;
    }
    if (!closed)
        close();
    // The window may linger past the holder, and the holder's clock with it may go: its times
    // move to the system clock's count.
    std::lock_guard<std::mutex> lock(m_pShared->mutex);
    devClock_V& system = systemDevClock();
    // With the holder's clock at 5000 and the system's at 905000, the shift is 900000: a close at
    // 5000 becomes 905000 and the remaining linger is unchanged.
    const int64_t shift = system.nowMs() - m_pShared->clock->nowMs();
    m_pShared->showAtMs += shift;
    m_pShared->closedAtMs += shift;
    m_pShared->clock = &system;
}

void CPDlgThread::post() const
{
    if (!wxTheApp)
        return;
    // The callback owns a share of the state, so it may run after this object is gone.
    guiServices().callOnGui([shared = m_pShared] { syncOnGuiThread(shared); });
}

void CPDlgThread::setCaption(const CString& text)
{
    {
        // The lock ends before post, as the sync it asks for takes the same mutex; the other
        // setters do likewise.
        std::lock_guard<std::mutex> lock(m_pShared->mutex);
        m_pShared->caption = text;
        ++m_pShared->captionVersion;
    }
    post();
}

void CPDlgThread::setButtonText(const CString& text)
{
    // Posts nothing, so the text travels with the next sync.
    std::lock_guard<std::mutex> lock(m_pShared->mutex);
    m_pShared->button = text;
}

void CPDlgThread::setText(int line, const CString& text)
{
    if (line != 1 && line != 2)
        return;
    {
        std::lock_guard<std::mutex> lock(m_pShared->mutex);
        (line == 1 ? m_pShared->line1 : m_pShared->line2) = text;
    }
    post();
}

void CPDlgThread::setPosMax(int pos, int maximum)
{
    {
        std::lock_guard<std::mutex> lock(m_pShared->mutex);
        m_pShared->maximum = maximum;
        // Without a window only the maximum is remembered, for later setPos calls.
        if (!m_pShared->windowExists)
            return;
        m_pShared->pos = pos;
        m_pShared->posPending = true;
    }
    post();
}

void CPDlgThread::setPos(int pos)
{
    int maximum;
    {
        std::lock_guard<std::mutex> lock(m_pShared->mutex);
        maximum = m_pShared->maximum;
    }
    setPosMax(pos, maximum);
}

bool CPDlgThread::isCancelled() const
{
    return m_pShared->cancelled;
}

const std::atomic<bool>* CPDlgThread::cancelFlag() const
{
    // Points into the shared state, so it may be polled for as long as this object lives.
    return &m_pShared->cancelled;
}

void CPDlgThread::hideCancel()
{
    {
        std::lock_guard<std::mutex> lock(m_pShared->mutex);
        // Nothing sets this back, so the button stays hidden in later showings too.
        m_pShared->noCancel = true;
    }
    post();
}

void CPDlgThread::show()
{
    {
        std::lock_guard<std::mutex> lock(m_pShared->mutex);
        if (m_pShared->closed)
            return;
        m_pShared->showRequested = true;
        m_pShared->ended = false;
        m_pShared->showAtMs = m_pShared->clock->nowMs();
    }
    post();
}

void CPDlgThread::hide()
{
    {
        std::lock_guard<std::mutex> lock(m_pShared->mutex);
        // The window is kept hidden, and texts and positions still reach it.
        m_pShared->showRequested = false;
    }
    post();
}

void CPDlgThread::endDialog()
{
    {
        std::lock_guard<std::mutex> lock(m_pShared->mutex);
        m_pShared->showRequested = false;
        m_pShared->ended = true;
        // Positions are dropped from here until the next showing, which starts with an empty bar.
        m_pShared->windowExists = false;
    }
    post();
}

void CPDlgThread::close()
{
    {
        std::lock_guard<std::mutex> lock(m_pShared->mutex);
        // The first close fixes the time, so repeated calls do not prolong the linger.
        if (m_pShared->closed)
            return;
        m_pShared->showRequested = false;
        m_pShared->closed = true;
        m_pShared->closedAtMs = m_pShared->clock->nowMs();
    }
    post();
}

namespace
{
// Shared with the worker's last callback, which may run after runOnWorker has returned.
struct RunState
{
    std::atomic<bool> done{false};
    wxEventLoopBase* loop = nullptr; // GUI thread only
};

void exitWhenDone(const std::shared_ptr<RunState>& state)
{
    // Only the loop of this run may be ended, and only from inside it: a window opened on top
    // of it runs its own loop, and this one ends after that one.
    if (state->done && state->loop && wxEventLoopBase::GetActive() == state->loop)
        state->loop->ScheduleExit();
}
} // namespace

// Blocks the caller on the GUI thread until body has finished, while events go on being handled.
// It asks for the window but does not hide or close it; that is left to the caller.
void CPDlgThread::runOnWorker(const std::function<void()>& body)
{
    wxASSERT(wxThread::IsMain());
    show();
    auto state = std::make_shared<RunState>();
    std::exception_ptr failure;
    {
        // Disables the windows open now until the block ends; a wait window created later by the
        // loop still takes clicks.
        wxWindowDisabler disabler;
        wxGUIEventLoop loop;
        wxTimer poll;
        poll.Bind(wxEVT_TIMER, [state](wxTimerEvent&) { exitWhenDone(state); });
        std::thread worker([&body, &failure, state] {
            // An exception leaving a thread's function would terminate the program, so it is
            // carried over to the caller.
            try
            {
                body();
            }
            catch (...)
            {
                failure = std::current_exception();
            }
            state->done = true;
            if (wxTheApp)
                guiServices().callOnGui([state] { exitWhenDone(state); });
        });
        // The worker's callback may arrive while another loop runs on top, where it cannot end
        // this one; the timer keeps checking until it can.
        poll.Start(50);
        state->loop = &loop;
        loop.Run();
        // A callback arriving late finds null instead of a destroyed loop.
        state->loop = nullptr;
        poll.Stop();
        // The worker uses body and failure by reference, so it must be over before they are read
        // or go away.
        worker.join();
    }
    // Rethrown outside the block, when the other windows are enabled again.
    if (failure)
        std::rethrow_exception(failure);
}
