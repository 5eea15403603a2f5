/*
 * Gathers the tracks of the queried users and turns them into grid rows. m_rowTracks runs parallel
 * to the rows: row r shows m_rowTracks[r], and rowCount is the size of that vector. reloadRows
 * therefore fills the vector first and the cells afterwards, and checkedTracks reads the ticks
 * back through the same index. The tracks are plain pointers that this code never deletes.
 */
#include "WizardSelLapGridListWnd.h"

#include "CategoryNames.h"
#include "LangString.h"
#include "RegistrySetting.h"
#include "SportObj.h"
#include "SportProjMgr.h"
#include "SportTrack.h"
#include "SportUser.h"
#include "TrackMap.h"
#include "TrackMapDb.h"
#include "utList.h"

#include <wx/utils.h>

#include <algorithm>

namespace
{
constexpr int kColumns = 9;

wxString text(int id)
{
    CString s;
    loadLangString(id, s);
    return wxString(s.GetString());
}

wxString typeText(int racingType, const std::vector<CString>& groups)
{
    // The circuit types under the group names the session tree shows them in.
    static const int groupOfType[4] = {3, 2, 1, 4};
    // Type 0 takes group 3, type 1 group 2, type 2 group 1 and type 3 group 4, so groups needs at
    // least five entries; at() throws when it has fewer.
    if (racingType >= 0 && racingType <= 3)
        return wxString(groups.at(static_cast<size_t>(groupOfType[racingType])).GetString());
    switch (racingType)
    {
    case 4:
        return text(651);
    case 5:
        return text(1002);
    default:
        return wxString();
    }
}

// The official catalogue's name of the track's beacon file, in the display language.
wxString fieldText(CSportTrack* track)
{
    // Drag tracks and tracks without a beacon file leave the cell empty, and so does a file name
    // the catalogue does not find.
    if (track->getRacingType() == CSportTrack::RACE_DRAG || track->getUsedBcn().IsEmpty())
        return wxString();
    CTrackMapDb& catalogue = CTrackMapDb::getInstance();
    TrackMap_S row;
    if (!catalogue.queryTrackMapByName(track->getUsedBcn(), &row, true))
        return wxString();
    return wxString(
        catalogue.getTrackDisplayName(row.mapId, CRegistrySetting::g_GetDisplayLanguage()).GetString());
}

std::vector<CSportTrack*> allTracks()
{
    std::vector<CSportTrack*> tracks;
    utList_C users;
    CSportProjMgr::getInstance()->queryUsers(nullptr, users);
    for (utListNode_S* pos = users.headPosition(); pos;)
    {
        // getNext hands out the current item and moves pos on, which is why the loop header has no
        // step.
        auto* user = static_cast<CSportUser*>(users.getNext(pos));
        TrackFilter_S everything;
        utList_C list;
        user->queryTracks(&everything, list, false);
        for (utListNode_S* t = list.headPosition(); t;)
            tracks.push_back(static_cast<CSportTrack*>(list.getNext(t)));
    }
    return tracks;
}
} // namespace

CWizardSelLapGridListWnd::CWizardSelLapGridListWnd(wxWindow* parent, wxWindowID id)
    : CTickGridListWnd(parent, id, kColumns)
{}

void CWizardSelLapGridListWnd::clearRows()
{
    // Both go together, or a tick could be paired with a track from an earlier fill.
    m_rowTracks.clear();
    removeAllRows();
}

bool CWizardSelLapGridListWnd::anyTrackWithLine()
{
    for (CSportTrack* track : allTracks())
        if (track->getLineObject())
            return true;
    return false;
}

void CWizardSelLapGridListWnd::reloadRows()
{
    // The busy cursor lasts until this object goes out of scope, on the early return too.
    wxBusyCursor wait;
    clearRows();
    static const int titles[kColumns] = {0, 998, 669, 783, 57645, 233, 672, 673, 699};
    static const int widths[kColumns] = {22, 100, 100, 100, 100, 60, 100, 100, 150};
    setUpColumns(titles, widths);

    m_rowTracks = allTracks();
    if (m_rowTracks.empty())
        return;
    // rowCount already gives the new number here because m_rowTracks was assigned above.
    AppendRows(rowCount());
    std::vector<CString> groups;
    loadCategoryNames(&groups);
    for (int r = 0; r < rowCount(); ++r)
    {
        CSportTrack* track = m_rowTracks[static_cast<size_t>(r)];
        // Preselected tracks are matched by pointer, not by content, so that list must hold the
        // same objects the user query returns.
        const bool ticked =
            m_bCheckAllDefault ||
            (m_pPreselectedTracks && std::find(m_pPreselectedTracks->begin(), m_pPreselectedTracks->end(),
                                               track) != m_pPreselectedTracks->end());
        SetCellValue(r, 0, ticked ? L"1" : L"");
        SetCellAlignment(r, 0, wxALIGN_CENTRE, wxALIGN_CENTRE);
        CSportUser* owner = track->getOwner();
        SetCellValue(r, 1, owner ? wxString(owner->getName().GetString()) : wxString());
        SetCellValue(r, 2, typeText(track->getRacingType(), groups));
        SetCellValue(r, 3, fieldText(track));

        // The start in the track's own zone.
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        track->getStartEndTime(true).getStartParts(0, false, &year, &month, &day, &hour, &minute, &second);
        SetCellValue(r, 4, wxString::Format(L"%d/%d/%d", year, month, day));
        SetCellValue(r, 5, wxString::Format(L"%.2d:%.2d", hour, minute));

        int64_t fastest = 0;
        int fastestNo = 0;
        track->getFastestLap(fastest, fastestNo);
        // Minutes 1, seconds 5 and milliseconds 42 for lap 3 of 12 read "01:05.042 (3/12)".
        int h = 0, m = 0, s = 0, ms = 0;
        splitDuration(fastest, &h, &m, &s, &ms);
        // The hours of the fastest lap are not shown.
        SetCellValue(
            r, 6, wxString::Format(L"%02d:%02d.%03d (%d/%d)", m, s, ms, fastestNo, track->getTotalLapNum()));
        splitDuration(track->getTotalTime(), &h, &m, &s, &ms);
        SetCellValue(r, 7, wxString::Format(L"%d : %02d : %02d . %03d", h, m, s, ms));
        SetCellValue(r, 8, wxString(track->getNote().GetString()));
        for (int c : {2, 3, 4, 5, 7})
            SetCellAlignment(r, c, wxALIGN_CENTRE, wxALIGN_CENTRE);
        SetCellAlignment(r, 8, wxALIGN_LEFT, wxALIGN_CENTRE);
    }
    ForceRefresh();
}

std::vector<CSportTrack*> CWizardSelLapGridListWnd::checkedTracks() const
{
    std::vector<CSportTrack*> tracks;
    for (int r = 0; r < rowCount(); ++r)
        if (isRowChecked(r))
            tracks.push_back(m_rowTracks[static_cast<size_t>(r)]);
    return tracks;
}
