#pragma once
// The one way up from the core to the GUI: posting work to the GUI thread, message boxes and
// yes/no questions, the shared progress window, opening files and web addresses, the quit and
// the debug log. The application installs its toolkit implementation once at start-up; until
// then (and in a program without one) a headless default answers: posted work runs at once, no
// dialog appears, files open with xdg-open.
//
// Every member may be called from any thread.

#include "Platform/mfc/CString.h"

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

// The icon of a message box.
enum GuiMessageKind_E
{
    kGuiMessagePlain,
    kGuiMessageInformation,
    kGuiMessageError,
};

class guiServices_V
{
public:
    virtual ~guiServices_V() = default;

    // Runs task on the GUI thread: at once when the caller is on it, else queued behind
    // earlier tasks; never waits for it.
    virtual void callOnGui(std::function<void()> task) = 0;
    // A message box with the program's caption and an OK button. Called from a worker it is
    // queued for the GUI thread and the worker goes on: a worker the GUI thread waits for
    // (joins) must never wait for a box.
    virtual void messageBox(const CString& text, GuiMessageKind_E kind) = 0;
    // A yes/no question; true for yes. Called from a worker it waits for the answer, so never
    // from a worker the GUI thread may be waiting for.
    virtual bool askYesNo(const CString& text) = 0;
    // The shared progress window: caption and position 0..100; a position below 0 closes it.
    virtual void progress(const CString& caption, int position) = 0;
    // A local file in the desktop's program for it; false when nothing could be started.
    virtual bool openFile(const CString& path) = 0;
    // An http or https address in the browser; anything else is refused (false).
    virtual bool openWebAddress(const CString& address) = 0;
    // Asks the program to end once what runs now has returned.
    virtual void postQuit() = 0;
    // One text (with its own line end) to the debug log.
    virtual void debugLog(const CString& text) = 0;
};

// The installed services, or the headless default.
guiServices_V& guiServices();
// Installed once by the application (test mains install theirs); null brings the headless
// default back. Not owned: the object stays alive while installed.
void setGuiServices(guiServices_V* services);

// Work for the GUI thread on behalf of one window (or other GUI-thread object): it goes through
// guiServices().callOnGui, in order, and runs there only while that owner's CGuiAlive lives, so a
// worker's result that arrives after its window went is dropped, never run on a freed window.
// Taken from the owner on the GUI thread and then copied freely into workers. A default one has
// no owner: its work always runs.
class CGuiPost
{
public:
    CGuiPost() = default;
    void operator()(std::function<void()> task) const;
    // Wraps handler so that each call of it posts that call (arguments copied) to the GUI thread.
    template <class... Args, class Handler> std::function<void(Args...)> deliver(Handler handler) const
    {
        return [post = *this, handler = std::move(handler)](Args... args) {
            post([handler, args...] { handler(args...); });
        };
    }

private:
    friend class CGuiAlive;
    explicit CGuiPost(std::weak_ptr<const int> alive) : m_alive(std::move(alive)), m_bOwned(true) {}

    std::weak_ptr<const int> m_alive;
    bool m_bOwned = false;
};

// The life of a GUI-thread owner as the work posted for it sees it: a member of the window, made
// and destroyed on the GUI thread. Posted work runs there too, so what it checks cannot end
// while it runs; ending and posting may meet from any threads.
class CGuiAlive
{
public:
    CGuiAlive() = default;
    CGuiAlive(const CGuiAlive&) = delete;
    CGuiAlive& operator=(const CGuiAlive&) = delete;

    // A handle for a worker, to copy into it.
    CGuiPost post() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return CGuiPost(m_pAlive);
    }
    // Posts task for this owner, from any thread while this object exists.
    void callOnGui(std::function<void()> task) const { post()(std::move(task)); }
    // From now on nothing posted for the owner runs, queued or not (first thing in a destructor
    // whose body still waits for workers, or when the window goes before its owner object).
    void end()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pAlive.reset();
    }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const int> m_pAlive = std::make_shared<const int>(0);
};

// The answers of a program without a GUI.
class CHeadlessGuiServices : public guiServices_V
{
public:
    void callOnGui(std::function<void()> task) override;
    void messageBox(const CString& text, GuiMessageKind_E kind) override;
    bool askYesNo(const CString& text) override;
    void progress(const CString& caption, int position) override;
    bool openFile(const CString& path) override;
    bool openWebAddress(const CString& address) override;
    void postQuit() override;
    void debugLog(const CString& text) override;
};

// True for an address that starts with http:// or https:// (any case) and has more after it.
bool isWebAddress(const CString& address);
// Starts xdg-open with target as its one argument (no shell); false when it could not start.
// The process is reaped by a thread of its own, so the caller never waits for the viewer. A
// launch that fails (no xdg-open, or xdg-open reporting failure) is told to the user in a
// message naming the target (reportFailedOpen).
bool spawnDesktopOpen(const CString& target);
// The message of a target that did not open; `noProgram` when nothing to open it was found.
void reportFailedOpen(const CString& target, bool noProgram);

// The top of every worker thread: runs body and catches whatever leaves it, so no exception
// ends the program. A caught one goes to the debug log with `where` and is shown once through
// guiServices().
void runGuarded(const char* where, const std::function<void()>& body);
// The type and text of the exception being handled, for the debug log; only inside a catch.
CString describeCurrentException();
// A type's name as the source spells it (typeid(...).name() is the compiler's mangled form).
CString demangledTypeName(const char* name);

// A thread whose body, fn(args...), runs under runGuarded; where names it (a literal).
template <class Fn, class... Args> std::thread guardedThread(const char* where, Fn&& fn, Args&&... args)
{
    return std::thread([where, fn = std::forward<Fn>(fn), ... args = std::forward<Args>(args)]() mutable {
        runGuarded(where, [&] { std::invoke(fn, args...); });
    });
}
