/*
 * Downloads files and, in the two verified forms, reports success only when the MD5 digest matches
 * the expected one. downloadVerified makes a single attempt under a shared progress display, while
 * downloadVerifiedWithRetry drives a check window and asks before each further attempt. Both
 * remove a fetched file that they give up on as unverified. The GUI classes at the end carry that
 * window and its questions over to guiServices().
 */
#include "CheckedDownload.h"

#include "Download.h"
#include "FileDigest.h"
#include "GuiServices.h"
#include "LangString.h"
#include "RemovableDrives.h"

#include "Platform/Utf.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace
{
// The error code overload keeps a failed removal from throwing; the result is dropped on purpose
// of cleanup only.
void removeFile(const std::wstring& path)
{
    std::error_code ec;
    std::filesystem::remove(plat::wideToUtf8(path), ec);
}

bool cancelled(const std::atomic<bool>* cancel)
{
    return cancel && cancel->load();
}

bool fetchInto(const std::wstring& address, const std::wstring& path, checkProgress_V* window,
               const std::atomic<bool>* cancel)
{
    DownloadProgress_F follow;
    if (window)
    {
        follow = [window](int64_t done, int64_t total) {
            // The window counts in int, so larger sizes are capped: a total of 3,000,000,000 bytes
            // is passed on as 2,147,483,647.
            window->setRange(static_cast<int>(std::min<int64_t>(total, INT32_MAX)));
            window->setPosition(static_cast<int>(std::min<int64_t>(done, INT32_MAX)));
        };
    }
    return downloadToFile(address, path, follow, cancel);
}
} // namespace

bool fetchWithWindow(const std::wstring& address, const std::wstring& path, checkProgress_V* window,
                     const std::atomic<bool>* cancel)
{
    return fetchInto(address, path, window, cancel);
}

std::wstring storageAddress(const std::wstring& storage, const std::wstring& relative, bool unique,
                            std::time_t now)
{
    std::wstring address = storage + L"/public/" + relative;
    // The time in the query makes the address differ from one second to the next.
    if (unique)
        address += L"?rand=" + std::to_wstring(static_cast<int32_t>(now));
    return address;
}

// Rounds down, so 199 of 200 gives 99 and 100 appears only when done reaches total. A total of
// zero or less gives 0, which also keeps the division from dividing by zero.
int downloadPercent(long long done, long long total)
{
    if (total <= 0 || done <= 0)
        return 0;
    if (done >= total)
        return 100;
    // Wide enough that no size overflows the product.
    return static_cast<int>(static_cast<__int128>(done) * 100 / total);
}

CString downloadProgressText(int percent)
{
    CString label;
    loadLangString(774, label);
    CString text;
    text.Format(L"%s ... (%d%%)", label.GetString(), percent);
    return text;
}

DownloadOutcome_E downloadVerified(const std::wstring& address, const std::wstring& path,
                                   const std::wstring& expected, sharedProgress_V* progress,
                                   const std::atomic<bool>* cancel)
{
    if (progress)
    {
        progress->showProgress();
        progress->setProgress(0, CString());
    }
    DownloadProgress_F follow;
    if (progress)
    {
        follow = [progress](int64_t done, int64_t total) {
            const int percent = downloadPercent(done, total);
            progress->setProgress(percent, downloadProgressText(percent));
        };
    }
    DownloadOutcome_E outcome = kDownloadFailed;
    if (downloadToFile(address, path, follow, cancel))
    {
        // Without an expected digest the file counts as unverified and is not even read.
        outcome = !expected.empty() && checkFileMd5(path, expected) ? kDownloadVerified : kDownloadUnverified;
        if (outcome == kDownloadUnverified)
            removeFile(path);
    }
    // The outcome is held until here so that the display is hidden after a failure as well as
    // after a success.
    if (progress)
        progress->hideProgress();
    return outcome;
}

DownloadOutcome_E downloadVerifiedWithRetry(const std::wstring& address, const std::wstring& path,
                                            const std::wstring& expected, checkProgress_V* window,
                                            checkQuestion_V* question, const CString& text,
                                            const std::atomic<bool>* cancel)
{
    if (!fetchInto(address, path, window, cancel))
        return kDownloadFailed;
    // With nothing to compare against, another attempt could not succeed, so the user is not
    // asked.
    if (expected.empty())
    {
        removeFile(path);
        return kDownloadUnverified;
    }
    CString retry;
    loadLangString(907, retry);
    checkQuestion_V& asker = checkAsker(question);
    while (!checkFileMd5(path, expected))
    {
        // The window is hidden while the question is up and comes back only if the user wants
        // another attempt.
        if (window)
            window->showWindow(false);
        // At close the asker answers No, so the loop always ends.
        if (cancelled(cancel) || !asker.askRetry(retry))
        {
            removeFile(path);
            return kDownloadUnverified;
        }
        if (window)
        {
            window->setMessage(text);
            window->showWindow(true);
        }
        // The digest decides, not the transfer: a failed retry leaves the old file, which
        // fails again and asks again.
        fetchInto(address, path, window, cancel);
    }
    return kDownloadVerified;
}

CGuiCheckProgress::~CGuiCheckProgress()
{
    // A position of -1 takes the display down; it is sent only if this object still has it up.
    if (m_bShown)
        guiServices().progress(CString(), -1);
}

void CGuiCheckProgress::setMessage(const CString& text)
{
    // Text, range and position are stored even while hidden, and update() sends them on only when
    // shown.
    m_strMessage = text;
    update();
}

void CGuiCheckProgress::setRange(int maximum)
{
    m_nRange = maximum;
    update();
}

void CGuiCheckProgress::setPosition(int position)
{
    m_nPosition = position;
    update();
}

void CGuiCheckProgress::showWindow(bool show)
{
    // Only the change from shown to hidden takes the display down, so hiding twice sends nothing
    // more.
    if (m_bShown && !show)
        guiServices().progress(CString(), -1);
    // The flag must be set before update(): showing then draws the stored values at once, and
    // hiding draws nothing.
    m_bShown = show;
    update();
}

void CGuiCheckProgress::update()
{
    if (m_bShown)
        guiServices().progress(m_strMessage, downloadPercent(m_nPosition, m_nRange));
}

// The caller's own asker wins; null selects the shared one that goes through guiServices().
checkQuestion_V& checkAsker(checkQuestion_V* question)
{
    // It keeps no state: one serves every check without a box of its own.
    static CGuiCheckQuestion overServices;
    return question ? *question : overServices;
}

bool CGuiCheckQuestion::askYesNo(const CString& text)
{
    return guiServices().askYesNo(text);
}

void CGuiCheckQuestion::confirm(const CString& text)
{
    guiServices().messageBox(text, kGuiMessageInformation);
}

void CGuiCheckQuestion::confirmWithDetails(const CString& text, const CString& detailsFile)
{
    CString shown = text;
    std::vector<CString> lines;
    // With no details file, or one that cannot be read, the message is still shown, just without
    // the list.
    if (!detailsFile.IsEmpty() && readDeviceTextLines(detailsFile, lines))
    {
        CString heading;
        loadLangString(950, heading);
        // Trailing white space is cut so that the first line follows directly under the heading.
        heading.TrimRight();
        shown += CString(L"\n\n") + heading;
        for (const CString& line : lines)
            shown += CString(L"\n") + line;
    }
    guiServices().messageBox(shown, kGuiMessageInformation);
}
