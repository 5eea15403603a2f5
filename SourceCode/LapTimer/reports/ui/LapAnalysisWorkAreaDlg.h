#pragma once
// The analysis page of the lap main page: the report of the current session in a tab of its
// own ("Lap Info"; "Drag Analysis" for drag sessions), rebuilt when the registry says that
// something it shows has changed. It owns the session's lap-analysis model and the reference
// lap the model compares against. A self-contained panel: the frame creates it as a page and
// calls refreshAnalysis(true) when the page is shown.

#include "LapAnalysisData.h"
#include "NoticeSubscription.h"
#include "SessList.h"

#include "Platform/mfc/CString.h"

#include <wx/panel.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class CDragAnalysisWeb;
class CLapInfoWeb;
class CReportWebWnd;
class wxButton;
class wxCheckBox;
class wxNotebook;

class CLapAnalysisWorkAreaDlg : public wxPanel
{
public:
    enum
    {
        IDC_BTN_COMPARISON = 1266,
        IDC_CHK_HIDE_IGNORED = 1653,
        IDC_BTN_MIN_LAP_TIME = 1265,
        IDC_BTN_EXPORT = 1267,
        IDC_BTN_ZOOM_IN = 1646,
        IDC_BTN_ZOOM_OUT = 1647,
        IDC_TABS = 1354,
        IDC_REPORT = 1070,
    };
    enum ExportKind_E
    {
        EXPORT_NONE = 0,
        EXPORT_CSV = 1,
        EXPORT_HTML = 2,
    };

    explicit CLapAnalysisWorkAreaDlg(wxWindow* parent);
    ~CLapAnalysisWorkAreaDlg() override;

    void refreshAnalysis(bool rebuild);
    void setReferenceLap(int refSessId, int refLapId);
    void updateTexts();

    // The lap-analysis text export (comma-separated, code-page text); true when written, else
    // false with why it was not (in the display language).
    std::function<bool(const CLapAnalysisData& model, const CString& path, CString* why)> exportLapAnalysisText;
    // The export popup: which export, EXPORT_NONE when dismissed.
    std::function<int()> chooseExportKind;
    // The file to export to; empty when the dialog was cancelled.
    std::function<CString(bool html)> chooseExportPath;
    // Opens an exported file in the program that shows it.
    std::function<void(const CString& path)> openFile;
    // An export file that could not be written, said with its cause; nothing is opened then.
    std::function<void(const CString& text)> reportExportFailure;

    // The minimum lap time menu: the whole second chosen, 0 when dismissed.
    std::function<int(int first, int last)> chooseMinLapTime;

    // Re-analyses the chosen comparisons on the session's gates (the frame installs it).
    std::function<void(const SessList_S& session)> rebuildCompareInfos;
    // Ends the frame's waiting re-analyses before the comparison candidates are listed.
    std::function<void()> finishReanalysis;
    // The session selection dialog of the comparison choice; true on OK with the ticked ids.
    std::function<bool(const std::vector<SessList_S>& candidates, int& comp1, int& comp2)>
        chooseCompareSessions;

    void exportLapInfo();
    // The comparison button: the sessions to compare with the current one.
    void selectCompareSessions();
    // The minimum-lap-time button: applies the chosen time to the session and its comparisons.
    void chooseAndApplyMinLapTime();
    void zoomIn();
    void zoomOut();
    void setHideIgnored(bool hide);

    int currentTab() const;
    CLapInfoWeb* lapInfoPage() const { return m_pLapInfo; }
    // Null until its tab is first shown.
    CDragAnalysisWeb* dragAnalysisPage() const { return m_pDragAnalysis; }
    // What a report's go-to-map link does besides, on both tabs.
    void setSelectMapButton(const std::function<void()>& select);
    // Sets the session row without a selection (the top bar's comparison choice).
    void setSession(SessList_S* session) { m_pSession = session; }
    CLapAnalysisData* analysis() const { return m_pAnalysis.get(); }
    SessList_S* session() const { return m_pSession; }
    int refSessId() const { return m_nRefSessId; }
    int refLapId() const { return m_nRefLapId; }

private:
    void onNotice(const CNotice& notice);
    void selectTab();
    void forgetModel();
    void render();
    bool isDrag() const { return m_pSession != nullptr && m_pSession->raceType == RACE_DRAG; }
    // The report the session's race type shows (made if it is the drag report's first time);
    // null when its window could not be made.
    CReportWebWnd* shownReport();
    CDragAnalysisWeb* makeDragPage();
    // Both report windows, the lap information first; null where a window could not be made.
    std::array<CReportWebWnd*, 2> reportWindows() const;
    // Both reports' page objects let go of the model (and, with session null, of the row).
    void releaseModel(SessList_S* session);

    wxNotebook* m_pTabs = nullptr;
    CLapInfoWeb* m_pLapInfo = nullptr;
    wxPanel* m_pDragHolder = nullptr;
    CDragAnalysisWeb* m_pDragAnalysis = nullptr;
    bool m_bDragPageFailed = false;
    std::function<void()> m_selectMapButton;
    wxButton* m_pBtnComparison = nullptr;
    wxButton* m_pBtnMinLapTime = nullptr;
    wxButton* m_pBtnExport = nullptr;
    wxCheckBox* m_pChkHideIgnored = nullptr;
    SessList_S* m_pSession = nullptr;
    std::unique_ptr<CLapAnalysisData> m_pAnalysis;
    int m_nRefSessId = 0;
    int m_nRefLapId = 0;
    CNoticeSubscription m_notices;
};
