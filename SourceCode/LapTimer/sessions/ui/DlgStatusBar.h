#pragma once
// The bar across the top of the main window: the Analysis, Trace and Beacon page switches
// (notification 307), the comparison and ignored-lap choices of the current session, the shared
// status text and progress bar, the web login link, the news icon and the session list's font
// size.

#include "BrowserServices.h"
#include "StatusWindowsWx.h"

#include "LapPage.h"
#include "NoticeSubscription.h"

#include <wx/panel.h>

#include <memory>

class CSessListDb;
class wxButton;
class wxGauge;
class wxSlider;
class wxStaticBitmap;
class wxStaticText;
class wxToggleButton;
struct SessList_S;

class CDlgStatusBar : public wxPanel, public lapPage_V
{
public:
    enum ControlId_E
    {
        kIdAnalysis = 1320,
        kIdTrace = 1450,
        kIdBeacon = 1451,
        kIdComparison = 1390,
        kIdIgnore = 1265,
        kIdStatusText = 1416,
        kIdProgress = 1415,
        kIdLogin = 1662,
        kIdNews = 1704,
        kIdSmaller = 1723,
        kIdLarger = 1724,
        kIdFontBar = 1675,
    };
    // The page buttons.
    enum PageButton_E
    {
        kBtnAnalysis = 0,
        kBtnTrace = 1,
        kBtnBeacon = 2,
    };

    CDlgStatusBar(wxWindow* parent, browserFrame_V& frame, const wxString& name = "LapMainControlWindow");
    ~CDlgStatusBar() override;

    void loadTexts();
    void updateUserLabel() override;
    void showNewsIcon() override;
    // The report pages' go-to-map: Trace checked, nothing sent.
    void selectMapButton() override;

    // The user's actions.
    void onPageButton(int button);
    void onComparison();
    void onIgnore();
    void onLoginClick();
    void onNewsClick();
    // A-, A+ and the bar: a level outside 0..2 changes nothing.
    void setFontLevel(int level);

    wxToggleButton* pageButton(int button) const { return m_pPages[button]; }
    wxButton* comparisonButton() const { return m_pComparison; }
    wxButton* ignoreButton() const { return m_pIgnore; }
    wxStaticText* loginLabel() const { return m_pLogin; }
    wxStaticText* smallerLabel() const { return m_pSmaller; }
    wxStaticText* largerLabel() const { return m_pLarger; }
    wxSlider* fontBar() const { return m_pFontBar; }
    wxStaticBitmap* newsIcon() const { return m_pNews; }
    wxStaticText* statusText() const { return m_pStatusText; }
    wxGauge* progressBar() const { return m_pProgress; }
    int notifyId() const { return m_notices.id(); }

private:
    void onNotice(const CNotice& notice);
    void checkOnly(int button);
    void showFontControls(bool show);
    void broadcastPage(int page);

    browserFrame_V& m_frame;
    CSessListDb* m_pSessListDb;
    SessList_S* m_pCurSession = nullptr;
    bool m_bNewsShown = false;
    bool m_bDashboardOpen = false;

    wxToggleButton* m_pPages[3] = {};
    wxButton* m_pComparison = nullptr;
    wxButton* m_pIgnore = nullptr;
    wxStaticText* m_pStatusText = nullptr;
    wxGauge* m_pProgress = nullptr;
    wxStaticText* m_pLogin = nullptr;
    wxStaticBitmap* m_pNews = nullptr;
    wxStaticText* m_pSmaller = nullptr;
    wxStaticText* m_pLarger = nullptr;
    wxSlider* m_pFontBar = nullptr;
    std::unique_ptr<CWxStatusLabel> m_statusLabel;
    std::unique_ptr<CWxProgressBar> m_progressBar;
    CNoticeSubscription m_notices;
};
