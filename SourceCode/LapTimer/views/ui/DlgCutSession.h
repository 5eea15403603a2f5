#pragma once
// "Edit Session": shows a session's trace with its track's gates, lets the user pick a
// continuous range of its points and saves that range as a new session (sessions/SessionCut).
// The range control is the two-thumb time-range slider over the session's points (device/ui
// CMySliderCtrl). The dialog works on its own copy of the session record.

#include "SessList.h"
#include "SessionReanalysis.h"
#include "WayPoint.h"

#include "Platform/mfc/CString.h"

#include <wx/dialog.h>

#include <vector>

class CRacingTraceWnd;
class wxButton;
class CMySliderCtrl;
class wxStaticText;

class CDlgCutSession : public wxDialog
{
public:
    enum
    {
        IDC_SAVE = 3,
        IDC_RANGE = 1705,
        IDC_PREVIEW = 1706,
        IDC_RANGE_TEXT = 1708,
    };

    // session: the session to cut, copied (null: an empty preview, Save does nothing).
    // analyser: the frame's re-analysis (null: Save does nothing). dataFolder: where the track
    // gate files lie.
    CDlgCutSession(const SessList_S* session, sessionReanalysis_V* analyser, const CString& dataFolder,
                   wxWindow* parent);

    // The range control's two callbacks: a thumb moved (the preview shows the range), a drag
    // ended (the preview fits the range).
    void onRangeChanged(int first, int last);
    void onRangeFitted();

    int firstIndex() const { return m_nFirst; }
    int lastIndex() const { return m_nLast; }
    int pointCount() const { return static_cast<int>(m_points.size()); }
    const std::vector<CString>& trackLines() const { return m_trackLines; }
    CRacingTraceWnd* preview() const { return m_pPreview; }
    CMySliderCtrl* rangeSlider() const { return m_pRange; }
    // The id of the session the last Save made; 0 before.
    int savedSessionId() const { return m_nSavedId; }

private:
    void onSave(wxCommandEvent& event);
    void showRangeText();

    SessList_S m_session;
    bool m_bHasSession = false;
    sessionReanalysis_V* m_pAnalyser;
    std::vector<WayPoint_S> m_points;
    std::vector<CString> m_trackLines;
    int m_nFirst = 0;
    int m_nLast = 0;
    int m_nSavedId = 0;
    CRacingTraceWnd* m_pPreview = nullptr;
    CMySliderCtrl* m_pRange = nullptr;
    wxStaticText* m_pRangeText = nullptr;
};
