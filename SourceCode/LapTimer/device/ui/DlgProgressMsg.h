#pragma once
// The small box through which the online updates talk to the user: a progress bar, a yes/no
// question (in words or icons), a notice with Confirm, or a notice with two links to text files.
// Used modeless (Create on the main window, then shown and hidden by the update check) or modal
// (doModal: 6 yes, 7 no, 8 confirm, wxID_CANCEL when closed otherwise).
//
// Every setter may be called from any thread: the values are kept under a lock and a worker's
// window changes are posted to the GUI thread (progress coalesced into one pending update). A
// worker that uses the box must have ended before the box is destroyed.

#include "Download.h"
#include "GuiServices.h"
#include "NoticeSubscription.h"

#include "Platform/mfc/CString.h"

#include <wx/dialog.h>

#include <atomic>
#include <functional>
#include <mutex>

class wxButton;
class wxGauge;
class wxHyperlinkCtrl;
class wxHyperlinkEvent;
class wxStaticText;

class CDlgProgressMsg : public wxDialog
{
public:
    enum
    {
        IDC_MESSAGE = 1617,
        IDC_REMARK = 1655,
        IDC_LINK_DETAILS = 1390,
        IDC_LINK_TRACKS = 1391,
        IDC_PROGRESS = 1615,
        IDC_YES = 6,
        IDC_NO = 7,
        IDC_CONFIRM = 1265,
    };
    enum
    {
        kModeProgress = 0,
        kModeQuestion = 1,
        kModeNotice = 2,
        kModeNoticeLinks = 3,
        kModeIconQuestion = 4,
    };
    enum
    {
        kResultYes = 6,
        kResultNo = 7,
        kResultConfirm = 8,
    };

    // Only remembers the parent; the window is made by Create or doModal.
    explicit CDlgProgressMsg(wxWindow* parent = nullptr);
    ~CDlgProgressMsg() override;

    // Makes and lays out the window (GUI thread); false when the toolkit could not.
    bool Create(wxWindow* parent);
    // Makes the window when needed and shows it modally.
    int doModal();
    bool created() const { return m_bCreated.load(); }

    void setMode(int mode);
    int mode() const;
    // Lays the created box out again by its mode and link files; shows the message, hides the
    // remark.
    void initControls();
    void setProgressRange(int low, int high);
    void getProgressRange(int* low, int* high) const;
    void setProgressPos(int position);
    // The bar position; 0 while there is no window.
    int getProgressPos() const;
    void setProgressPosText(int position, const CString& text);
    void setMessage(const CString& text);
    // The message and the remark below it in red, which becomes visible.
    void setMessages(const CString& text, const CString& second);
    // The file whose lines "Update Details" shows, and the one "Track Details" opens.
    void setLinkFile(const CString& path);
    void setLinkFile2(const CString& path);

    // A download's bytes so far and announced total move the bar (range 0 to the total).
    void onProgress(int64_t done, int64_t total);
    // onProgress as the progress sink of downloadToFile.
    DownloadProgress_F progressSink();

    // The two links' clicks, as the user makes them.
    void onDetailsLink();
    void onTracksLink();

private:
    struct State_S
    {
        int mode = kModeProgress;
        CString message;
        CString second;
        CString linkFile;
        CString linkFile2;
        int low = 0;
        int high = 100;
        int position = 0;
    };

    void buildControls();
    // Runs change on the GUI thread: at once there, else posted; nothing without a window.
    void onGui(std::function<void()> change);
    void layOut(bool atCreation);
    // The answers' and links' texts in the display language; again on every language change,
    // as the modeless box may be up then.
    void loadTexts();
    void applyMode(int mode);
    void applyProgress();
    void postProgress();
    void endWith(int result);
    void onLink(wxHyperlinkEvent& event);
    State_S state() const;

    wxWindow* m_pParent;
    mutable std::mutex m_mutex;
    State_S m_state;
    std::atomic<bool> m_bCreated{false};
    std::atomic<bool> m_bProgressPosted{false};
    // A worker's changes reach the box through it; dropped once the box has gone.
    CGuiAlive m_alive;

    wxStaticText* m_pMessage = nullptr;
    wxStaticText* m_pRemark = nullptr;
    wxHyperlinkCtrl* m_pDetails = nullptr;
    wxHyperlinkCtrl* m_pTracks = nullptr;
    wxGauge* m_pProgress = nullptr;
    wxButton* m_pYes = nullptr;
    wxButton* m_pNo = nullptr;
    wxButton* m_pConfirm = nullptr;
    CNoticeSubscription m_notices;
};
