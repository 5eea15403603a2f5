#pragma once
// What an import left half done when the program was killed or the machine stopped: the
// sessions still marked unfinished (see CImportedSessionWriter), from a device, a session
// package or a cut, are removed with their files, and the copy of the device's logs in the workspace's
// read-log folder goes. Run once at start, before any panel reads the session list. Reading the
// device (or the package) again brings the removed sessions in whole: a device's set-up needs its
// own header and gate files, which only the device still holds.

#include "Platform/mfc/CString.h"

#include <vector>

class CSessListDb;

class CImportRecovery
{
public:
    // A removed session as the user knew it: its start and the minutes east of UTC it is shown in,
    // and what was making it (NewSessionKind_E).
    struct Removed_S
    {
        int startTime = 0;
        int timezone = 0;
        int kind = 0;
    };

    explicit CImportRecovery(CSessListDb& sessions) : m_sessions(sessions) {}

    // The number of unfinished sessions removed.
    int run();

    const std::vector<Removed_S>& removed() const { return m_removed; }
    // What the start tells the user: which sessions of an interrupted import were removed and
    // that reading the device or the package again brings them in, and which new session of an
    // interrupted cut was (Edit Session > Create new...). Empty when none was.
    static CString removedText(const std::vector<Removed_S>& removed);

private:
    CSessListDb& m_sessions;
    std::vector<Removed_S> m_removed;
};
