#pragma once
// Every file the online updates fetch from the download storage goes through here: the address
// (fixed, or with a query no cache has seen), the download with a progress display, and the
// proof by the MD5 checksum the service named. A file that is not proven is deleted, so nothing
// unverified stays where a later step might take it.

#include "CatalogueFetch.h"

#include <atomic>
#include <ctime>
#include <memory>
#include <string>

// <storage>/public/<relative>; unique: followed by "?rand=<seconds>" (32-bit, as the service
// expects).
std::wstring storageAddress(const std::wstring& storage, const std::wstring& relative, bool unique,
                            std::time_t now);

// "Download ... (42%)": text 774 and done * 100 / total, 0 when the total is 0, never above 100.
int downloadPercent(long long done, long long total);
CString downloadProgressText(int percent);

// The update check's progress window as its steps drive it.
class checkProgress_V
{
public:
    virtual ~checkProgress_V() = default;
    virtual void setMessage(const CString& text) = 0;
    virtual void setRange(int maximum) = 0;
    virtual void setPosition(int position) = 0;
    virtual void showWindow(bool show) = 0;
    // Pauses that keep a step readable are only worth it while the user sees the window.
    virtual bool isShown() const { return true; }
};

// The check's question box: a yes/no question, a box with one Confirm button, and a Confirm box
// with a link that shows a file's lines ("Update Details"). Runs on the check's worker and
// returns when the user has answered.
class checkQuestion_V
{
public:
    virtual ~checkQuestion_V() = default;
    virtual bool askYesNo(const CString& text) = 0;
    // The retry question of a download: true unless the user answered No (a box closed
    // without an answer tries again).
    virtual bool askRetry(const CString& text) { return askYesNo(text); }
    virtual void confirm(const CString& text) = 0;
    // An empty `detailsFile` shows the box without the link.
    virtual void confirmWithDetails(const CString& text, const CString& detailsFile) = 0;
};

// The question box over guiServices(): the details are the file's lines after text 950.
class CGuiCheckQuestion : public checkQuestion_V
{
public:
    bool askYesNo(const CString& text) override;
    void confirm(const CString& text) override;
    void confirmWithDetails(const CString& text, const CString& detailsFile) override;
};

// The check's question box, or the one over guiServices() when the check has none.
checkQuestion_V& checkAsker(checkQuestion_V* question);

// Where a check gets its windows: the application installs the toolkit's boxes; without them
// the check uses the stand-ins over guiServices() below.
class checkWindows_V
{
public:
    virtual ~checkWindows_V() = default;
    // The progress window, made on the GUI thread and destroyed there; shown or hidden.
    virtual std::unique_ptr<checkProgress_V> makeProgress(bool shown) = 0;
    // The question box the check's steps ask through (from its worker).
    virtual std::unique_ptr<checkQuestion_V> makeQuestion() = 0;
};

// One transfer, the check's window (may be null) following the bytes; true when it arrived whole.
bool fetchWithWindow(const std::wstring& address, const std::wstring& path, checkProgress_V* window,
                     const std::atomic<bool>* cancel);

enum DownloadOutcome_E
{
    kDownloadFailed,     // the transfer did not complete
    kDownloadUnverified, // complete, but no checksum was named or it does not match (file deleted)
    kDownloadVerified,
};

// A download from an Update menu command: the shared progress follows the bytes and is hidden
// at the end; a mismatch is a failure, not retried. `progress` may be null.
DownloadOutcome_E downloadVerified(const std::wstring& address, const std::wstring& path,
                                   const std::wstring& expected, sharedProgress_V* progress,
                                   const std::atomic<bool>* cancel);

// A download inside the update check: the check's window follows the bytes; while the digest
// does not match the user is asked (string 907, askRetry of `question`, guiServices() when null)
// whether to try again, on the worker. No gives up. `text` is the step's own download text,
// shown again for each retry. `window` may be null.
DownloadOutcome_E downloadVerifiedWithRetry(const std::wstring& address, const std::wstring& path,
                                            const std::wstring& expected, checkProgress_V* window,
                                            checkQuestion_V* question, const CString& text,
                                            const std::atomic<bool>* cancel);

// The check's window on the program's shared progress window (guiServices().progress): the
// message is its caption, the position a share of the range. While hidden nothing is shown.
class CGuiCheckProgress : public checkProgress_V
{
public:
    explicit CGuiCheckProgress(bool shown) : m_bShown(shown) {}
    ~CGuiCheckProgress() override;
    void setMessage(const CString& text) override;
    void setRange(int maximum) override;
    void setPosition(int position) override;
    void showWindow(bool show) override;
    bool isShown() const override { return m_bShown; }

private:
    void update();

    bool m_bShown;
    CString m_strMessage;
    int m_nRange = 100;
    int m_nPosition = 0;
};
