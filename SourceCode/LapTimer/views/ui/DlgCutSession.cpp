/*
 * Shows one session's way points on a trace preview with a range slider beneath, and passes the
 * chosen range to cutSession. The constructor reads the points from the session's database and
 * feeds the same list to both the slider and the preview. From then on the slider's callbacks
 * drive the rest: a range change updates the indices, the drawn range and the label, and the end
 * of a drag refits the view. Both indices are inclusive positions in the point list, which all the
 * methods share. Saving closes the dialog only when the cut succeeds.
 */
#include "DlgCutSession.h"

#include "DlgAddSessNote.h"
#include "SessionCut.h"
#include "TrackBeaconFiles.h"

#include "LangString.h"
#include "MySliderCtrl.h"
#include "RacingTraceWnd.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "hxlNotifyRegistry.h"
#include "WxText.h"

#include "Platform/FormatW.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

CDlgCutSession::CDlgCutSession(const SessList_S* session, sessionReanalysis_V* analyser,
                               const CString& dataFolder, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, langText(1028), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pAnalyser(analyser)
{
    // A null session is accepted: the point list stays empty, the label blank, and onSave returns
    // at once.
    if (session)
    {
        m_session = *session;
        m_bHasSession = true;
        CSessDb db(m_session.id);
        const int count = db.countWayPoints();
        if (count > 0)
        {
            m_points.resize(static_cast<size_t>(count));
            // The first resize makes room for the query to write into; this one trims the list to
            // the number of rows actually returned.
            m_points.resize(static_cast<size_t>(db.queryAllWayPoints(m_points.data(), count)));
        }
    }

    m_pPreview = new CRacingTraceWnd(this, 0, IDC_PREVIEW);
    m_pPreview->SetMinSize(wxSize(640, 420));
    const int count = pointCount();
    m_pRange = new CMySliderCtrl(this, IDC_RANGE, wxSize(-1, 80));
    m_pRangeText = new wxStaticText(this, IDC_RANGE_TEXT, wxEmptyString);
    auto* save = new wxButton(this, IDC_SAVE, langText(822) + "...");
    auto* cancel = new wxButton(this, wxID_CANCEL, langText(91));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_pRangeText, 1, wxALIGN_CENTER_VERTICAL);
    buttons->Add(save, 0, wxRIGHT, 8);
    buttons->Add(cancel);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pPreview, 1, wxEXPAND | wxALL, 8);
    sizer->Add(m_pRange, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(sizer);

    m_pRange->onRangeChanged = [this](int first, int last) { onRangeChanged(first, last); };
    m_pRange->onDragEnded = [this] { onRangeFitted(); };
    // The labels show the session's own local time.
    m_pRange->m_nTimeOffset = static_cast<int64_t>(m_session.timezone) * 60;
    std::vector<TimeRangePoint_S> times;
    times.reserve(m_points.size());
    for (const WayPoint_S& p : m_points)
        times.push_back({p.time, p.ms});
    m_pRange->setPoints(std::move(times));
    save->Bind(wxEVT_BUTTON, &CDlgCutSession::onSave, this);

    if (count > 0)
    {
        int mapId = 0;
        CTrackBeaconFiles files(dataFolder, CLocalTrackDb::getInstance(), CTrackMapDb::getInstance(),
                                CSessListDb::getInstance());
        m_trackLines = loadCutTrackLines(m_session, files, &mapId);
        CRacingTraceCore& core = m_pPreview->core();
        if (mapId > 0)
            core.setTrackMapId(mapId);
        // The lines live in a member, not a local, because the trace keeps the pointer after the
        // constructor returns.
        core.setBeaconArray(m_trackLines.empty() ? nullptr : &m_trackLines);
        core.setPoints(m_points.data(), count);
        // The cut preview: the kept range drawn, its ends marked.
        core.m_bStartFinishLegend = true;
        // The whole session is selected at first: 500 points give the range 0 to 499.
        m_nLast = count - 1;
        core.setCutRange(m_nFirst, m_nLast);
    }
    showRangeText();
}

void CDlgCutSession::onRangeChanged(int first, int last)
{
    m_nFirst = first;
    m_nLast = last;
    m_pPreview->core().setCutRange(first, last);
    showRangeText();
}

void CDlgCutSession::onRangeFitted()
{
    // A range of a single point has no extent to fit, so the view stays as it was.
    if (m_nFirst >= m_nLast || m_nLast >= pointCount())
        return;
    // The starting values lie outside any latitude or longitude in degrees, so the first point
    // replaces all four.
    double minLat = 1000, maxLat = -1000, minLon = 1000, maxLon = -1000;
    for (int i = m_nFirst; i <= m_nLast; ++i)
    {
        const WayPoint_S& p = m_points[static_cast<size_t>(i)];
        minLat = std::min(minLat, p.lat);
        maxLat = std::max(maxLat, p.lat);
        minLon = std::min(minLon, p.lon);
        maxLon = std::max(maxLon, p.lon);
    }
    CRacingTraceCore& core = m_pPreview->core();
    const int width = core.clientWidth();
    const int height = core.clientHeight();
    if (width <= 0 || height <= 0)
        return;
    const int zoom = core.m_proj.fitZoom(minLon, maxLon, minLat, maxLat, width, height);
    const double lat = (minLat + maxLat) / 2;
    const double lon = (minLon + maxLon) / 2;
    // Mind the argument order: the projection takes longitude first, while setCenter takes
    // latitude first.
    core.m_proj.setView(lon, lat, zoom, width, height);
    core.setCenter(lat, lon);
    m_pPreview->Refresh();
}

void CDlgCutSession::showRangeText()
{
    // This return must precede the clamps below, since with no points their upper bound would be
    // -1, under the lower bound of 0.
    if (m_points.empty())
    {
        m_pRangeText->SetLabel(wxEmptyString);
        return;
    }
    const WayPoint_S& a = m_points[static_cast<size_t>(std::clamp(m_nFirst, 0, pointCount() - 1))];
    const WayPoint_S& b = m_points[static_cast<size_t>(std::clamp(m_nLast, 0, pointCount() - 1))];
    const CString from = formatSessStartDateTime(a.time, m_session.timezone);
    const CString to = formatSessStartDateTime(b.time, m_session.timezone);
    m_pRangeText->SetLabel(wxString(from.GetString()) + " - " + wxString(to.GetString()));
}

void CDlgCutSession::onSave(wxCommandEvent&)
{
    if (!m_pAnalyser || !CSessListDb::getInstance() || !m_bHasSession)
        return;
    const int first = m_nFirst;
    const int last = m_nLast;
    // Nothing is asked for a range the session does not hold.
    if (first < 0 || first > last || last >= pointCount())
        return;
    // The note dialog edits these copies, so cancelling it leaves m_session unchanged and nothing
    // is cut.
    CString driver = m_session.driver;
    CString note = m_session.desc;
    CDlgAddSessNote noteDlg(&driver, &note, this);
    if (noteDlg.ShowModal() != wxID_OK)
        return;
    CString why;
    const int id = cutSession(m_session, first, last, driver, note, *m_pAnalyser, &why);
    // On failure the dialog stays open with its range intact; a message appears only if cutSession
    // gave a reason.
    if (id <= 0)
    {
        if (!why.IsEmpty())
        {
            CString text;
            text.Format(plat::runtimeFormat(langString(2810).GetString()), why.GetString());
            wxMessageBox(wxString(text.GetString()), "Lapmira", wxOK | wxICON_ERROR, this);
        }
        return;
    }
    m_nSavedId = id;
    wxMessageBox(langText(865), "Lapmira", wxOK | wxICON_INFORMATION, this);
    // Listeners are told only after the cut has succeeded, and before the dialog ends.
    getAppNotifyRegistry().broadcast(-1, NOTIFY_SESSION_LIST_CHANGED, nullptr);
    getAppNotifyRegistry().broadcast(-1, NOTIFY_SESSIONS_REMOVED, nullptr);
    EndModal(wxID_OK);
}
