#pragma once
// The roadbook of a rally session as the grid shows it: one row per gate of the session's
// analysis file, kept in the Roadbook table of the session list database. Loading creates the
// rows when their number differs from the gates' (names and notes from a waiting imported
// roadbook text, else from the old rows that lie at the new gates), refreshes the distances
// from lap 1's splits and the headings from the gates, and remembers the row clicked last for
// the name and note edits of the cell editor.

#include "Beacon.h"
#include "NotifyData.h"
#include "Roadbook.h"
#include "SessList.h"

#include "Platform/mfc/CString.h"

#include <vector>

class CSessAnaDb;

class CRoadbookModel
{
public:
    // Reloads for the session (null: no session, no rows). A different session than the last
    // forgets the selected row. The distance unit setting is read here for the texts.
    void load(const SessList_S* session);
    // Loads the session loaded last again.
    void reload();

    bool hasSession() const { return m_bHasSession; }
    int sessionId() const { return m_session.id; }
    int distanceUnit() const { return m_nDistanceUnit; }
    const std::vector<RoadbookRow_S>& rows() const { return m_rows; }

    // The row at a display index becomes the selection; null (and no change) when out of range.
    const RoadbookRow_S* select(int index);
    int selectedId() const { return m_nSelectedId; }
    // Stores an edit of the cell editor on the selected row (kind 1 name, 2 note); false when
    // no row is selected or nothing was stored. The caller reloads in every case.
    bool applyEdit(int kind, const CString& text);

private:
    void buildRows(const std::vector<Beacon_S>& gates, const std::vector<double>& trips);

    SessList_S m_session;
    bool m_bHasSession = false;
    int m_nSelectedId = 0;
    int m_nDistanceUnit = 0;
    std::vector<RoadbookRow_S> m_rows;
};

// Per-sector distances of lap 1, gateCount - 1 of them: the splits' cumulative distances less
// the one before; a missing split gives 0.
std::vector<double> loadTripDistances(CSessAnaDb& analysis, int gateCount);
// One line of a roadbook text: the name before the first "]},{[", the note after it; a line
// without the separator is all name.
void parseRoadbookLine(const CString& line, CString& name, CString& note);
// The session's rows of the Roadbook table in stored order (none when the store fails).
std::vector<Roadbook_S> readRoadbookOfSession(int sessId);
// <workspace>/sessions/roadbook_<id>.txt, left by the package import for an imported rally.
CString roadbookTextPath(int sessId);
