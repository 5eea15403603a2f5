#pragma once
// One running instance per workspace. The first instance takes the named lock on the program
// title (held until shut-down) and every instance that goes on takes the workspace's lock, a
// file beside the workspace (".<workspace name>.lapmira-instance.lock" in the folder that holds
// it), and answers on a local socket next to it. A second start with the same workspace finds
// that lock taken whatever its environment (its runtime folder may differ or be unset), asks the
// holder over the socket to bring its window back, and ends; a start with another workspace
// finds its own lock free and goes on. The workspace is named by its real path: a start through a
// symbolic link to it, or to a folder above it, meets the same lock. Only a workspace whose
// folder cannot be reached has its lock and socket in the runtime folder, named after that path.
//
// Every instance listens, not only the holder of the title lock: the title lock has one holder,
// and once that instance ends, a later instance running on another workspace must still be
// found.

#include "Platform/NamedLock.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class CSingleInstance
{
public:
    enum class Result
    {
        // No instance runs on this workspace: start-up goes on, and this one now holds it.
        kFirst,
        // The running instance on this workspace answered and raises its window.
        kRaisedOther,
        // Another instance holds the workspace and did not answer in time, and the user chose
        // not to wait longer: this start must end (one workspace never gets two windows).
        kNoAnswer,
        // The instance on this workspace is shutting down and did not end within the wait.
        kStillClosing,
        // The workspace's lock file cannot be made or opened (lockError() says why): no instance
        // is known to hold the workspace, but this one cannot hold it either.
        kCannotLock,
    };

    CSingleInstance(const std::wstring& title, const std::wstring& workspace);
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // Waits at most answerTimeoutMs for a running instance on the workspace to answer. One that
    // answers that it is shutting down is waited for, at most closingWaitMs, and this instance
    // then goes on as the first (kFirst), or gives up (kStillClosing). One that holds the
    // workspace without answering (stopped, hung) is asked about through waitMore: true tries
    // again (it may answer, or end and free the workspace), false gives kNoAnswer.
    Result check(int answerTimeoutMs, int closingWaitMs = 30000, const std::function<bool()>& waitMore = {});
    // Whether another instance held the title lock when check ran.
    bool titleWasTaken() const { return m_bTitleWasTaken; }

    // Starts answering raise requests (only after check returned kFirst); onRaise runs on the
    // listening thread for each request from a process of the same user. False when the socket
    // cannot be made.
    bool listen(std::function<void()> onRaise);
    // From now on a raise request is answered "closing": the window is going, so a new start
    // waits for this instance to end instead of ending itself with nothing on the screen.
    void markClosing() { m_bClosing = true; }
    // Stops answering and lets both locks go.
    void close();

    const std::string& socketPath() const { return m_socketPath; }
    // The workspace's lock file, and the errno that stopped its making (after kCannotLock).
    const std::string& lockPath() const;
    int lockError() const;

private:
    enum class Answer
    {
        kNone,
        kRaised,
        kClosing,
    };
    Answer askToRaise(int timeoutMs) const;
    // Runs `use` with the socket's address; a path too long for an address is reached through
    // a descriptor of its folder. False when there is no address.
    bool withAddress(const std::function<bool(const struct sockaddr_un&)>& use) const;
    void serve();

    std::unique_ptr<CNamedLock> m_pTitleLock;
    std::unique_ptr<CNamedLock> m_pWindowLock;
    bool m_bTitleWasTaken = false;
    std::string m_socketPath;
    std::string m_socketFolder;
    int m_listenFd = -1;
    int m_stopFd = -1;
    std::thread m_thread;
    std::function<void()> m_onRaise;
    std::atomic<bool> m_bClosing{false};
};
