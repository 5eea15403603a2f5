#pragma once
// What a device import left half done when the program was killed or the machine stopped: the
// sessions still marked unfinished (see CImportedSessionWriter) are removed with their files,
// and the copy of the device's logs in the workspace's read-log folder goes. Run once at start,
// before any panel reads the session list. Reading the device again brings the removed sessions
// in whole: their set-up needs the device's own header and gate files, which only the device
// still holds.

class CSessListDb;

class CImportRecovery
{
public:
    explicit CImportRecovery(CSessListDb& sessions) : m_sessions(sessions) {}

    // The number of unfinished sessions removed.
    int run();

private:
    CSessListDb& m_sessions;
};
