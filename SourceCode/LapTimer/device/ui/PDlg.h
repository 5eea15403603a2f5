#pragma once
// The "Please wait..." window: two text lines, a progress bar and a Cancel button. The object
// holds its texts before its window exists; createWindow builds the window from them. A Cancel
// click only raises the cancelled flag: the work decides when the window goes.

#include "Platform/mfc/CString.h"

#include <wx/dialog.h>

#include <atomic>
#include <functional>

class wxButton;
class wxGauge;
class wxStaticText;

class CPDlg : public wxDialog
{
public:
    enum
    {
        IDD = 101,
        kIdCancel = 1,
        kIdProgress = 1001,
        kIdLine1 = 1002,
        kIdLine2 = 1003,
    };

    // `parent` is always null in the program: the window stands on its own.
    explicit CPDlg(wxWindow* parent = nullptr);

    // Builds the window (hidden) and shows the stored texts in it.
    bool createWindow();
    bool hasWindow() const { return m_bCreated; }
    // Shows the stored texts again as a fresh window would: the caption (left empty when it
    // equals line 1), the button text, both lines; the bar back at 0 of 100.
    void initDialog();

    CString m_strCaption;
    CString m_strButton;
    CString m_strLine1;
    CString m_strLine2;

    bool isCancelled() const { return m_bCancelled; }
    void clearCancelled() { m_bCancelled = false; }
    // Called on the GUI thread after each Cancel click.
    void setCancelHandler(std::function<void()> handler) { m_onCancel = std::move(handler); }

    void showCancelButton(bool show);
    void setLineText(int line, const CString& text);
    // Range 0..maximum; a maximum of 0 or less shows an empty bar.
    void setProgress(int pos, int maximum);

    wxButton* cancelButton() const { return m_pButton; }
    wxGauge* progressBar() const { return m_pProgress; }
    wxStaticText* lineLabel(int line) const;

private:
    void OnBnClickedCancel(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);

    wxWindow* m_pOwner;
    bool m_bCreated = false;
    std::atomic<bool> m_bCancelled{false};
    std::function<void()> m_onCancel;
    wxButton* m_pButton = nullptr;
    wxGauge* m_pProgress = nullptr;
    wxStaticText* m_pLine1 = nullptr;
    wxStaticText* m_pLine2 = nullptr;
};
