/*
 * Fills a grid with the sessions that belong to the same group as the current one and reads the
 * ticked ones back as ids. The current session's race type selects the query: circuit sessions are
 * fetched together, other types by their own number. m_rowIds runs parallel to the grid rows, so
 * row r belongs to m_rowIds[r]. The cells are written from copies of the session records fetched
 * beforehand.
 */
#include "WizardSelTrackGridListWnd.h"

#include "CategoryNames.h"
#include "LangString.h"
#include "RegistrySetting.h"
#include "SessAnaDb.h"
#include "SessList.h"
#include "SessListDb.h"
#include "SessPackageFormat.h"
#include "StorePath.h"
#include "TrackMapDb.h"

#include "Platform/Utf.h"

#include <wx/utils.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace
{
constexpr int kColumns = 9;

wxString text(int id)
{
    CString s;
    loadLangString(id, s);
    return wxString(s.GetString());
}

// The first drag condition's start speed in the condition's own unit, truncated; 0 when the
// session has no condition.
int firstConditionSpeed(int sessionId)
{
    CSessAnaDb ana(sessionId, 0);
    const int n = ana.countConditions();
    // A zero or negative count must leave here, since it would otherwise become the size of the
    // vector.
    if (n <= 0)
        return 0;
    std::vector<DragCondition_S> conditions(static_cast<size_t>(n));
    if (ana.queryConditions(conditions.data(), n) <= 0)
        return 0;
    const DragCondition_S& c = conditions[0];
    // Unit 1 converts km/h to mph: a v1 of 100 gives 62.137, which the cast cuts to 62.
    return static_cast<int>(c.unit == 1 ? c.v1 * 0.621371192 : c.v1);
}

wxString typeText(const SessList_S& s, const std::vector<CString>& groups)
{
    // Types 0 to 3 share the name of group 0, so groups must not be empty; at() throws if it is.
    if (s.raceType >= 0 && s.raceType <= 3)
        return wxString(groups.at(0).GetString());
    switch (s.raceType)
    {
    case 4:
        return text(651);
    case 5:
        return text(850);
    case 6:
        return text(1002);
    default:
        return wxString();
    }
}

wxString fieldText(const SessList_S& s)
{
    if (s.raceType == 4)
    {
        // Drag type 0 puts the start speed before the name: speed 60, a nonzero unit and the name
        // "130" read "60 mph - 130". Each such row opens the session's analysis store to get that
        // speed.
        if (s.dragType == 0)
            return wxString::Format(L"%d %ls - %ls", firstConditionSpeed(s.id),
                                    s.unit != 0 ? L"mph" : L"km/h", s.sName.GetString());
        if (s.dragType == 3)
            return L"0-1/4 mile";
        return wxString(s.sName.GetString());
    }
    if (s.raceType == 5)
        return L"--";
    if (s.raceType == 6)
        return wxString(getRoadbookName(s.sName).GetString());
    // This test comes before the map id, so a session without a name shows "--" even if it has a
    // map.
    if (s.sName.IsEmpty())
        return L"--";
    if (s.mapId > 0)
        return wxString(CTrackMapDb::getInstance()
                            .getTrackDisplayName(s.mapId, CRegistrySetting::g_GetDisplayLanguage())
                            .GetString());
    return wxString(s.sName.GetString());
}
} // namespace

CWizardSelTrackGridListWnd::CWizardSelTrackGridListWnd(wxWindow* parent, wxWindowID id)
    : CTickGridListWnd(parent, id, kColumns)
{}

void CWizardSelTrackGridListWnd::clearRows()
{
    m_rowIds.clear();
    removeAllRows();
}

void CWizardSelTrackGridListWnd::reloadRows()
{
    wxBusyCursor wait;
    clearRows();
    static const int titles[kColumns] = {0, 997, 998, 669, 57645, 783, 672, 673, 699};
    static const int widths[kColumns] = {22, 100, 100, 100, 150, 250, 100, 100, 150};
    setUpColumns(titles, widths);

    CSessListDb* store = CSessListDb::getInstance();
    // Without preselected ids the grid gets its columns but no rows, whatever m_bCheckAllDefault
    // says.
    if (!store || !m_pPreselectedIds || m_pPreselectedIds->empty())
        return;
    const SessList_S* current = store->getCurSession();
    if (!current)
        return;
    std::vector<SessList_S> sessions;
    {
        // The scope ends before the rows are filled; from there on only the copies in sessions are
        // used.
        CSessListDb::COpenScope scope(*store);
        if (isCircuitSession(current))
        {
            const int n = store->countCircuitSessions(0, false, CString(), CString());
            // A negative count is raised to 0, because the cast to size_t would turn it into a
            // huge size.
            sessions.resize(static_cast<size_t>(std::max(n, 0)));
            if (n > 0)
                store->queryCircuitSessions(sessions.data(), n, 0, false, CString(), CString());
        }
        else
        {
            const int n = store->countSessionsOfRaceType(current->raceType, 0, false, CString(), CString());
            sessions.resize(static_cast<size_t>(std::max(n, 0)));
            if (n > 0)
                store->querySessionsOfRaceType(sessions.data(), n, current->raceType, 0, false, CString(),
                                               CString());
        }
    }
    if (sessions.empty())
        return;
    // rowCount is still 0 at this point, so the number of rows comes from sessions.
    AppendRows(static_cast<int>(sessions.size()));
    std::vector<CString> groups;
    loadCategoryNames(&groups);
    for (size_t i = 0; i < sessions.size(); ++i)
    {
        const SessList_S& s = sessions[i];
        const int r = static_cast<int>(i);
        // One id is added per row, in row order, which keeps m_rowIds[r] and grid row r together.
        m_rowIds.push_back(s.id);
        bool ticked = m_bCheckAllDefault;
        for (const CString& id : *m_pPreselectedIds)
        {
            long v = 0;
            // ToLong succeeds only when the whole text is a number, so an entry such as "12a"
            // ticks nothing.
            if (wxString(id.GetString()).ToLong(&v) && v == s.id)
            {
                ticked = true;
                break;
            }
        }
        SetCellValue(r, 0, ticked ? L"1" : L"");
        SetCellAlignment(r, 0, wxALIGN_CENTRE, wxALIGN_CENTRE);
        SetCellValue(r, 1, s.driver.GetString());
        SetCellValue(r, 2, s.userName.GetString());
        SetCellValue(r, 3, typeText(s, groups));
        SetCellAlignment(r, 3, wxALIGN_CENTRE, wxALIGN_CENTRE);
        SetCellValue(r, 4, s.startDateTime.GetString());
        SetCellAlignment(r, 4, wxALIGN_CENTRE, wxALIGN_CENTRE);
        SetCellValue(r, 5, fieldText(s));
        SetCellValue(r, 6,
                     wxString::Format(L"%ls (%d/%d)", s.strBestLapTime.GetString(), s.bestLapNo, s.laps));
        SetCellValue(r, 7, s.strTotalTime.GetString());
        SetCellAlignment(r, 7, wxALIGN_CENTRE, wxALIGN_CENTRE);
        SetCellValue(r, 8, s.desc.GetString());
    }
    ForceRefresh();
}

std::vector<CString> CWizardSelTrackGridListWnd::checkedSessionIds() const
{
    std::vector<CString> ids;
    for (int r = 0; r < rowCount(); ++r)
    {
        // Id 42 becomes "42", the same decimal form that m_pPreselectedIds uses.
        if (isRowChecked(r))
            ids.push_back(CString(std::to_wstring(m_rowIds[static_cast<size_t>(r)])));
    }
    return ids;
}
