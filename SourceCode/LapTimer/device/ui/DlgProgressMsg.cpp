/*
 * Keeps the mode, texts, link files and bar position in m_state under a mutex and copies them into
 * the window's controls on the GUI thread. A setter stores its value first and then hands the
 * window change to onGui or postProgress; layOut rebuilds the whole view from the stored state, at
 * creation and on initControls. Bar updates from a worker are merged, so a fast download does not
 * flood the event queue. The answer buttons end in endWith, which serves both the modal and the
 * modeless use.
 */
#include "DlgProgressMsg.h"

#include "GuiServices.h"
#include "SessPackageFormat.h"
#include "WxText.h"
#include "hxlNotifyRegistry.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/gauge.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <vector>

namespace
{
// Which controls each mode shows: bar, yes, no, confirm, "Update Details", "Track Details".
struct ModeRow_S
{
    bool bar, yes, no, confirm, details, tracks;
};
// Indexed by the mode number, so the rows must stay in the order of the kMode values: row 3, the
// notice with links, shows confirm and both links.
constexpr ModeRow_S kModes[] = {
    {true, false, false, false, false, false}, {false, true, true, false, false, false},
    {false, false, false, true, false, false}, {false, false, false, true, true, true},
    {false, true, true, false, false, false},
};

bool knownMode(int mode)
{
    // Guards the index into kModes; a mode added without a row counts as unknown.
    return mode >= 0 && mode < static_cast<int>(std::size(kModes));
}

wxString fileTarget(const CString& path)
{
    return "FILE://" + wxText(path);
}

// The two answers of mode 4: a green tick and a red cross.
wxBitmap answerIcon(bool yes)
{
    wxBitmap bitmap(16, 16);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(wxPen(yes ? wxColour(0, 140, 0) : wxColour(200, 0, 0), 2));
    if (yes)
    {
        dc.DrawLine(3, 8, 7, 12);
        dc.DrawLine(7, 12, 13, 3);
    }
    else
    {
        dc.DrawLine(4, 4, 12, 12);
        dc.DrawLine(12, 4, 4, 12);
    }
    // The bitmap has to be released from the drawing context before it is handed out, as it may
    // not be used elsewhere while selected there.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

int clampToInt(int64_t value)
{
    // Byte counts are 64 bits wide but the gauge takes int: 3000000000 becomes 2147483647 and a
    // negative count becomes 0.
    return static_cast<int>(std::clamp<int64_t>(value, 0, INT_MAX));
}
} // namespace

CDlgProgressMsg::CDlgProgressMsg(wxWindow* parent) : m_pParent(parent)
{
}

CDlgProgressMsg::~CDlgProgressMsg()
{
    // The flag falls first so that onGui and postProgress turn later changes away; ending m_alive
    // then drops those already posted, whose closures hold this.
    m_bCreated = false;
    m_alive.end();
}

bool CDlgProgressMsg::Create(wxWindow* parent)
{
    // A second call keeps the existing window and ignores its parent argument, so doModal can
    // follow an earlier Create.
    if (m_bCreated)
        return true;
    if (!wxDialog::Create(parent, wxID_ANY, "Lapmira", wxDefaultPosition, wxDefaultSize,
                          wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER))
        return false;
    buildControls();
    // Set after buildControls because other threads take this flag as leave to change the
    // controls. The layOut that follows picks up the mode, texts and links stored before there was
    // a window.
    m_bCreated = true;
    layOut(true);
    return true;
}

int CDlgProgressMsg::doModal()
{
    if (!Create(m_pParent))
        return wxID_CANCEL;
    return ShowModal();
}

void CDlgProgressMsg::buildControls()
{
    m_pMessage = new wxStaticText(this, IDC_MESSAGE, wxEmptyString);
    m_pRemark = new wxStaticText(this, IDC_REMARK, wxEmptyString);
    m_pRemark->SetForegroundColour(*wxRED);
    // The links are handled here: "Update Details" shows a file's lines, "Track Details" opens
    // a local file; neither goes to the browser.
    m_pDetails = new wxHyperlinkCtrl(this, IDC_LINK_DETAILS, "Update Details", "FILE://");
    m_pTracks = new wxHyperlinkCtrl(this, IDC_LINK_TRACKS, "Track Details", "FILE://");
    m_pProgress = new wxGauge(this, IDC_PROGRESS, 100);
    m_pYes = new wxButton(this, IDC_YES, "Yes");
    m_pNo = new wxButton(this, IDC_NO, "No");
    m_pConfirm = new wxButton(this, IDC_CONFIRM, "Confirm");
    m_pYes->SetDefault();
    // The icons are given before any label change: the toolkit's button keeps its picture only
    // when it has one from the start. Mode 4 then shows them without the words.
    m_pYes->SetBitmap(answerIcon(true));
    m_pNo->SetBitmap(answerIcon(false));

    Bind(wxEVT_HYPERLINK, &CDlgProgressMsg::onLink, this);
    m_pYes->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { endWith(kResultYes); });
    m_pNo->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { endWith(kResultNo); });
    m_pConfirm->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { endWith(kResultConfirm); });
    // Layout follows the new texts because their widths differ between languages.
    m_notices.subscribe([this](const CNotice& notice) {
        if (notice.code() != NOTIFY_LANGUAGE_CHANGED)
            return;
        loadTexts();
        Layout();
    });

    // The texts and the bar stretch with the box; buttons and links keep their place.
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_pMessage, 1, wxEXPAND | wxALL, 8);
    top->Add(m_pRemark, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto* links = new wxBoxSizer(wxHORIZONTAL);
    links->Add(m_pDetails, 0, wxRIGHT, 12);
    links->Add(m_pTracks, 0);
    top->Add(links, 0, wxALL, 8);
    top->Add(m_pProgress, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_pYes, 0, wxRIGHT, 6);
    buttons->Add(m_pNo, 0, wxRIGHT, 6);
    buttons->Add(m_pConfirm, 0);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizer(top);
    SetSize(FromDIP(wxSize(425, 225)));
}

CDlgProgressMsg::State_S CDlgProgressMsg::state() const
{
    // Returns a copy, so the lock is not held while controls are being changed.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

void CDlgProgressMsg::onGui(std::function<void()> change)
{
    if (!m_bCreated)
        return;
    m_alive.callOnGui(std::move(change));
}

void CDlgProgressMsg::layOut(bool atCreation)
{
    const State_S now = state();
    // A window on no display gives wxNOT_FOUND, and display 0 is used instead.
    const int display = wxDisplay::GetFromWindow(this);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    const wxSize size = GetSize();
    // Centres the box in the usable area: a 425 wide box in an area 1920 wide starting at 0 goes
    // to x = 747.
    Move(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2);

    loadTexts();
    applyMode(now.mode);

    m_pMessage->SetLabel(wxText(now.message));
    m_pRemark->SetLabel(wxText(now.second));
    // A box laid out again starts without its remark even when one is stored; setMessages makes it
    // visible again.
    if (!atCreation)
    {
        m_pMessage->Show();
        m_pRemark->Hide();
    }
    m_pDetails->SetURL(fileTarget(now.linkFile));
    // Has to come after applyMode, which shows this link in mode 3 whether or not there is a file
    // for it.
    if (now.linkFile2.IsEmpty())
        m_pTracks->Hide();
    else
        m_pTracks->SetURL(fileTarget(now.linkFile2));
    applyProgress();
    Layout();
}

void CDlgProgressMsg::loadTexts()
{
    // The icon question shows its answers without words.
    const bool words = state().mode != kModeIconQuestion;
    m_pYes->SetLabel(words ? langText(888) : wxString());
    m_pNo->SetLabel(words ? langText(889) : wxString());
    m_pConfirm->SetLabel(langText(890));
    m_pDetails->SetLabel(langText(909));
    m_pDetails->SetToolTip(langText(909));
    m_pTracks->SetLabel(langText(910));
    m_pTracks->SetToolTip(langText(910));
}

void CDlgProgressMsg::applyMode(int mode)
{
    // An unknown mode leaves the controls as they are, although setMode has stored it and mode()
    // returns it.
    if (!knownMode(mode))
        return;
    const ModeRow_S& row = kModes[mode];
    m_pProgress->Show(row.bar);
    m_pYes->Show(row.yes);
    m_pNo->Show(row.no);
    m_pConfirm->Show(row.confirm);
    m_pDetails->Show(row.details);
    m_pTracks->Show(row.tracks);
    // setMode arrives here without loadTexts, so the words have to be removed here as well.
    if (mode == kModeIconQuestion)
    {
        m_pYes->SetLabel(wxEmptyString);
        m_pNo->SetLabel(wxEmptyString);
    }
    else if (m_pYes->GetLabel().IsEmpty())
    {
        // Back from the icons to the words.
        m_pYes->SetLabel(langText(888));
        m_pNo->SetLabel(langText(889));
    }
    Layout();
}

void CDlgProgressMsg::applyProgress()
{
    // Cleared before the state is read: a worker that stores a value after the read then posts
    // another update. Clearing it afterwards could lose the last position.
    m_bProgressPosted = false;
    const State_S now = state();
    // The gauge counts from 0, so the values are shifted by low: range 10 to 60 at position 35
    // gives 25 of 50. An empty or reversed range becomes a span of 1.
    const int span = std::max(1, now.high - now.low);
    m_pProgress->SetRange(span);
    m_pProgress->SetValue(std::clamp(now.position - now.low, 0, span));
    m_pProgress->Refresh();
}

void CDlgProgressMsg::postProgress()
{
    if (!m_bCreated)
        return;
    // exchange returns the old flag, so of many worker calls before the GUI thread gets round to
    // it the first one posts, and that update shows the newest position.
    if (wxIsMainThread())
        applyProgress();
    else if (!m_bProgressPosted.exchange(true))
        m_alive.callOnGui([this] { applyProgress(); });
}

void CDlgProgressMsg::setMode(int mode)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state.mode = mode;
    }
    onGui([this, mode] { applyMode(mode); });
}

int CDlgProgressMsg::mode() const
{
    return state().mode;
}

void CDlgProgressMsg::initControls()
{
    onGui([this] { layOut(false); });
}

void CDlgProgressMsg::setProgressRange(int low, int high)
{
    // Without a window the range is not even stored, unlike the mode and the texts; the same holds
    // for setProgressPos and onProgress.
    if (!m_bCreated)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state.low = low;
        m_state.high = high;
    }
    postProgress();
}

void CDlgProgressMsg::getProgressRange(int* low, int* high) const
{
    const State_S now = state();
    if (low)
        *low = now.low;
    if (high)
        *high = now.high;
}

void CDlgProgressMsg::setProgressPos(int position)
{
    if (!m_bCreated)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state.position = position;
    }
    postProgress();
}

int CDlgProgressMsg::getProgressPos() const
{
    return m_bCreated ? state().position : 0;
}

void CDlgProgressMsg::setProgressPosText(int position, const CString& text)
{
    {
        // Both change under one lock, so no reader sees the new position with the old text.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state.position = position;
        m_state.message = text;
    }
    postProgress();
    onGui([this, text] { m_pMessage->SetLabel(wxText(text)); });
}

void CDlgProgressMsg::setMessage(const CString& text)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state.message = text;
    }
    // The text is captured by value because the posted change may run after the caller's string
    // has gone.
    onGui([this, text] { m_pMessage->SetLabel(wxText(text)); });
}

void CDlgProgressMsg::setMessages(const CString& text, const CString& second)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state.message = text;
        m_state.second = second;
    }
    onGui([this, text, second] {
        m_pMessage->SetLabel(wxText(text));
        m_pRemark->SetLabel(wxText(second));
        m_pRemark->Show();
        Layout();
    });
}

void CDlgProgressMsg::setLinkFile(const CString& path)
{
    // Just stored: the link's address follows at the next layOut, while a click reads the path
    // from the state at that moment.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.linkFile = path;
}

void CDlgProgressMsg::setLinkFile2(const CString& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.linkFile2 = path;
}

void CDlgProgressMsg::onProgress(int64_t done, int64_t total)
{
    if (!m_bCreated)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A server that announced no size leaves the range as it was.
        if (total > 0)
        {
            m_state.low = 0;
            m_state.high = clampToInt(total);
        }
        // With a total of 200000, 50000 bytes done fill a quarter of the bar.
        m_state.position = clampToInt(done);
    }
    postProgress();
}

DownloadProgress_F CDlgProgressMsg::progressSink()
{
    // The sink holds a plain this, so the box must outlive the download that calls it.
    return [this](int64_t done, int64_t total) { onProgress(done, total); };
}

void CDlgProgressMsg::onLink(wxHyperlinkEvent& event)
{
    // The event is not skipped, which is what keeps the toolkit from opening the address itself.
    if (event.GetId() == IDC_LINK_DETAILS)
        onDetailsLink();
    else if (event.GetId() == IDC_LINK_TRACKS)
        onTracksLink();
}

void CDlgProgressMsg::onDetailsLink()
{
    CString text;
    loadLangString(950, text);
    // A file that is missing or unreadable leaves the heading alone.
    std::vector<CString> lines;
    const CString path = state().linkFile;
    // The lines are appended to the heading from text 950; with no path the message box shows the
    // heading alone.
    if (!path.IsEmpty() && readTextLines(path, lines))
    {
        for (const CString& line : lines)
            text += line + L"\r\n";
    }
    guiServices().messageBox(text, kGuiMessageInformation);
}

void CDlgProgressMsg::onTracksLink()
{
    const CString path = state().linkFile2;
    if (!path.IsEmpty())
        guiServices().openFile(path);
}

void CDlgProgressMsg::endWith(int result)
{
    // EndModal is valid just inside a modal loop. A modeless box keeps its answer in the return
    // code and is hidden, not destroyed, so it can be shown again.
    if (IsModal())
    {
        EndModal(result);
        return;
    }
    SetReturnCode(result);
    Hide();
}
