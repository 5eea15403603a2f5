/*
 * Keeps a session's stored roadbook rows in step with its gates and hands them out for display.
 * load() takes the session and calls reload(), which reads gates and lap splits from the analysis
 * database, has buildRows() recreate the stored rows when their count differs from the gates',
 * then refreshes distances and headings and fills m_rows. Row w belongs to gate w throughout, so
 * order matters in every step. select() remembers a row's id, and applyEdit() writes to that row,
 * so a selection must come first.
 */
#include "RoadbookModel.h"

#include "GeoCalc.h"
#include "RoadbookDb.h"
#include "RoadbookFormat.h"
#include "SessAnaDb.h"
#include "SessPackageFormat.h"
#include "UnitSetting.h"

#include "Platform/Utf.h"

#include <algorithm>
#include <filesystem>

namespace
{
const wchar_t kSeparator[] = L"]},{[";
// An old row this close to a new gate's centre is that gate's: its name and note survive.
constexpr double kSameGateKm = 0.001;

double sumTrips(const std::vector<double>& trips, int count)
{
    double sum = 0;
    // Sums the trips before gate `count`. With trips 1.0, 1.5 and 1.5, gate 2 gets 2.5 and gate 0
    // gets 0.
    for (int i = 0; i < count && i < static_cast<int>(trips.size()); ++i)
        sum += trips[static_cast<size_t>(i)];
    return sum;
}

double tripOf(const std::vector<double>& trips, int row)
{
    // The trip that ends at a row is stored one place earlier, since the first gate has none: row
    // 2 reads trips[1].
    return row <= 0 || row > static_cast<int>(trips.size()) ? 0.0 : trips[static_cast<size_t>(row - 1)];
}

} // namespace

std::vector<Roadbook_S> readRoadbookOfSession(int sessId)
{
    CRoadbookDb& db = *CRoadbookDb::getInstance();
    // The count only sizes the buffer. The query's own result then sets the final size, and a
    // negative result from either call becomes an empty list.
    std::vector<Roadbook_S> rows(static_cast<size_t>(std::max(0, db.countRoadbookOfSession(sessId))));
    if (!rows.empty())
        rows.resize(static_cast<size_t>(
            std::max(0, db.queryRoadbookOfSession(sessId, rows.data(), static_cast<int>(rows.size())))));
    return rows;
}

std::vector<double> loadTripDistances(CSessAnaDb& analysis, int gateCount)
{
    // There is one trip between each pair of neighbouring gates, so four gates give three. Trips
    // with no split record keep the 0.0 set here.
    std::vector<double> trips(static_cast<size_t>(std::max(0, gateCount - 1)), 0.0);
    if (trips.empty())
        return trips;
    std::vector<SplitRecord_S> splits(trips.size());
    const int n = std::max(0, analysis.querySplitsOfLap(1, splits.data(), static_cast<int>(splits.size())));
    // Split distances are cumulative and become differences: 1.0, 2.5 and 4.0 give trips of 1.0,
    // 1.5 and 1.5.
    for (int i = 0; i < n; ++i)
        trips[static_cast<size_t>(i)] =
            i == 0 ? splits[0].distance
                   : splits[static_cast<size_t>(i)].distance - splits[static_cast<size_t>(i - 1)].distance;
    return trips;
}

// Splits an imported line at the first separator. Any later separator stays in the note, and a
// line without one is all name.
void parseRoadbookLine(const CString& line, CString& name, CString& note)
{
    const std::wstring& text = line.str();
    const size_t at = text.find(kSeparator);
    if (at == std::wstring::npos)
    {
        name = line;
        note = CString();
        return;
    }
    name = CString(text.substr(0, at));
    note = CString(text.substr(at + std::char_traits<wchar_t>::length(kSeparator)));
}

CString roadbookTextPath(int sessId)
{
    CString path;
    path.Format(L"%s/roadbook_%d.txt", getSessionsFolder().GetString(), sessId);
    return path;
}

void CRoadbookModel::load(const SessList_S* session)
{
    // Must run before m_session is overwritten. Loading the same session again keeps the selected
    // row; another session clears it.
    if (session && (!m_bHasSession || session->id != m_session.id))
        m_nSelectedId = 0;
    m_bHasSession = session != nullptr;
    m_session = session ? *session : SessList_S();
    reload();
}

void CRoadbookModel::reload()
{
    m_nDistanceUnit = getUnitSetting()->m_nDistanceUnit;
    m_rows.clear();
    if (!m_bHasSession)
        return;
    const int sessId = m_session.id;
    std::vector<Beacon_S> gates;
    std::vector<double> trips;
    {
        // The block ends the analysis object's life before the roadbook rows are read or rebuilt.
        CSessAnaDb analysis(sessId, 0);
        const int count = analysis.countBeacons();
        if (count <= 0)
            return;
        gates.resize(static_cast<size_t>(count));
        gates.resize(static_cast<size_t>(std::max(0, analysis.queryBeacons(gates.data(), count))));
        trips = loadTripDistances(analysis, static_cast<int>(gates.size()));
    }
    if (gates.empty())
        return;

    CRoadbookDb& db = *CRoadbookDb::getInstance();
    const int gateCount = static_cast<int>(gates.size());
    // Only a differing count triggers a rebuild. With equal counts the stored rows stay, and the
    // loop below updates their distances and headings.
    if (db.countRoadbookOfSession(sessId) != gateCount)
        buildRows(gates, trips);
    std::vector<Roadbook_S> stored = readRoadbookOfSession(sessId);
    // Rows that do not pair with the gates one to one (a failed rebuild) are not shown.
    if (static_cast<int>(stored.size()) != gateCount)
        return;

    for (int w = 0; w < gateCount; ++w)
    {
        Roadbook_S& s = stored[static_cast<size_t>(w)];
        const Beacon_S& gate = gates[static_cast<size_t>(w)];
        const double stage = std::max(0.0, sumTrips(trips, w));
        const double trip = std::max(0.0, tripOf(trips, w));
        // Writes only values that changed, and takes over the new value only when the update
        // succeeds. The displayed row thus matches what is stored even after a failed write.
        if (stage != s.splitDist && db.updateSplitDist(s.id, stage))
            s.splitDist = stage;
        if (trip != s.sectorDist && db.updateSectorDist(s.id, trip))
            s.sectorDist = trip;
        if (gate.heading != s.heading && db.updateHeading(s.id, gate.heading))
            s.heading = gate.heading;

        RoadbookRow_S row;
        row.id = s.id;
        row.unit = m_session.unit;
        row.label = roadbookLabel(gate.type, w);
        row.name = s.name;
        row.splitDist = s.splitDist;
        row.sectorDist = s.sectorDist;
        row.lat = s.lat;
        row.lon = s.lon;
        row.heading = s.heading;
        row.note = s.note;
        m_rows.push_back(row);
    }
}

void CRoadbookModel::buildRows(const std::vector<Beacon_S>& gates, const std::vector<double>& trips)
{
    CRoadbookDb& db = *CRoadbookDb::getInstance();
    const int sessId = m_session.id;
    const int gateCount = static_cast<int>(gates.size());
    // Fewer than two gates leave no distance to describe, so any rows already stored are removed.
    if (gateCount < 2)
    {
        if (db.countRoadbookOfSession(sessId) > 0)
            db.deleteRoadbookOfSession(sessId);
        return;
    }

    const CString textPath = roadbookTextPath(sessId);
    std::vector<CString> lines;
    // A text file waiting for this session takes precedence over the stored rows. If it cannot be
    // read, names and notes are carried over from the old rows instead.
    const bool imported =
        std::filesystem::is_regular_file(plat::wideToUtf8(textPath.str())) && readTextLines(textPath, lines);
    const std::vector<Roadbook_S> old = imported ? std::vector<Roadbook_S>() : readRoadbookOfSession(sessId);
    std::vector<bool> oldTaken(old.size(), false);
    CGeoCalc geo;

    std::vector<Roadbook_S> rows(static_cast<size_t>(gateCount));
    for (int i = 0; i < gateCount; ++i)
    {
        const Beacon_S& gate = gates[static_cast<size_t>(i)];
        Roadbook_S& r = rows[static_cast<size_t>(i)];
        r.sessId = sessId;
        r.beaconType = gate.type;
        r.lat = gate.lat;
        r.lon = gate.lon;
        r.heading = gate.heading;
        r.width = gate.width;
        r.splitDist = sumTrips(trips, i);
        r.sectorDist = tripOf(trips, i);
        if (imported)
        {
            // Imported lines pair with gates by position. Gates beyond the last line keep an empty
            // name and note.
            if (i < static_cast<int>(lines.size()))
                parseRoadbookLine(lines[static_cast<size_t>(i)], r.name, r.note);
            continue;
        }
        for (size_t k = 0; k < old.size(); ++k)
        {
            // Each old row is given away once, so two gates at the same spot do not both receive
            // its name and note. The first free row within the limit wins, not the nearest.
            if (oldTaken[k] || geo.ecefDistance(old[k].lat, old[k].lon, gate.lat, gate.lon) > kSameGateKm)
                continue;
            oldTaken[k] = true;
            r.name = old[k].name;
            r.note = old[k].note;
            break;
        }
    }
    // The text file is deleted only after its content has been stored; if storing fails, it
    // remains for a later rebuild.
    if (db.replaceRoadbookOfSession(sessId, rows.data(), gateCount) && imported)
    {
        std::error_code ec;
        std::filesystem::remove(plat::wideToUtf8(textPath.str()), ec);
    }
}

// The returned pointer refers into m_rows and is valid only until the next reload(). An index out
// of range leaves the earlier selection in place.
const RoadbookRow_S* CRoadbookModel::select(int index)
{
    if (index < 0 || index >= static_cast<int>(m_rows.size()))
        return nullptr;
    const RoadbookRow_S& row = m_rows[static_cast<size_t>(index)];
    m_nSelectedId = row.id;
    return &row;
}

// Writes straight to the database; m_rows keeps the old text until the next reload(). Returns
// false when no row is selected or the kind is neither a name nor a note edit.
bool CRoadbookModel::applyEdit(int kind, const CString& text)
{
    if (m_nSelectedId <= 0)
        return false;
    if (kind == RoadbookNotify_S::kNameEdited)
        return CRoadbookDb::getInstance()->updateName(m_nSelectedId, text);
    if (kind == RoadbookNotify_S::kNoteEdited)
        return CRoadbookDb::getInstance()->updateNote(m_nSelectedId, text);
    return false;
}
