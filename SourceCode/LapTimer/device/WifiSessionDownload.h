#pragma once
// The sessions page's download: the chosen sessions of one race kind, one after another, into
// the transient folder "wifidownload" of the workspace. The worker writes how far it is as
// whole values that the page's timer reads for the shared progress bar.

#include "Platform/mfc/CString.h"

#include <atomic>
#include <vector>

class CTcpSocketConnect;

class CWifiSessionDownload
{
public:
    // <workspace>/wifidownload/; empty while the workspace option is (never the root).
    static CString folderPath();
    // The files directly in folder, then the folder; nothing for an empty path or a path that
    // is not a folder itself (a link, a file).
    static void clearFolder(const CString& folder);
    // What a download stopped half way (the program killed, the page gone mid-transfer) left
    // in the workspace's folder.
    static void clearLeftovers();

    // The worker's body: each name's .BIN and .DAT into folder (created when missing); false at
    // the first failure, the files so far staying for clearFolder.
    bool run(CTcpSocketConnect& client, int raceKind, const CString& folder, const std::vector<CString>& names);
    // From any thread while run works: the bar (0 to 100) and the sessions done.
    int barPosition() const;
    int doneCount() const { return m_nDone.load(); }
    int count() const { return m_nCount.load(); }
    // The errno of the write on this side that stopped run; 0 when the logger stopped it.
    int writeError() const { return m_nWriteError.load(); }

private:
    std::atomic<int> m_nCount{0};
    std::atomic<int> m_nDone{0};
    std::atomic<double> m_fraction{0.0};
    std::atomic<int> m_nWriteError{0};
};
