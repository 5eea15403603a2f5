#pragma once
// The session list grid's content without the grid: which sessions a list shows, in which
// order, and what each of their cells holds (text, picture, combo items, colour).

#include "SessionGridLayout.h"

#include "SessList.h"

#include "Platform/mfc/CString.h"

#include <functional>
#include <utility>
#include <vector>

class CSessListDb;
class CSportProjMgr;
class CSportTrack;
class CTrackMapDb;
class CUnitSetting;

// Picture resources of the grid.
enum GridBitmap_E : int
{
    kBmpNone = 0,
    kBmpMarked = 735,
    kBmpNotMarked = 736,
    kBmpUploaded = 859,
    kBmpNotUploaded = 860,
    kBmpNotUploadable = 861,
};

// What selects the rows.
struct SessionFilter_S
{
    int listKind = 0;
    int mapId = 0;
    bool marked = false;
    CString markName;
    CString search;
};

// The rows of a filter from one count and one query. False when the store cannot be opened.
bool querySessionRows(CSessListDb& store, const SessionFilter_S& filter, std::vector<SessList_S>& rows);

// -1 no Upload sort, 0 ascending, 1 descending by web id.
bool compareSessionsByWebId(const SessList_S& a, const SessList_S& b, int uploadSortState);
void sortSessionsByWebId(std::vector<SessList_S>& rows, int uploadSortState);

// The Upload cell's picture: none for data log and roadbook and for a circuit session without a
// track, else uploaded / not uploaded / not uploadable.
int uploadBitmapOf(const SessList_S& session);
// Whether a session may be uploaded by the user with uid userUid (0: no user).
bool isUploadEligible(const SessList_S& session, int userUid);

// The drag speed a speed-range condition names, in the session's unit: v1 truncated, in mph when
// the condition's unit is not 0.
int dragConditionSpeed(double v1, int conditionUnit);
// The Condition cell: sName; a drag session with dragType 0 "%d %s - %s", dragType 3 "0-1/4 mile".
CString conditionCellText(const SessList_S& session, int dragSpeed);
// Max speed in the display unit, with two decimals.
double maxSpeedCellValue(double maxSpdKmh, int distanceUnit);
CString maxSpeedCellText(double maxSpdKmh, int distanceUnit);
// "Calculating..." for a session waiting in the batch.
CString pendingCellText();
// "%s (%d/%d)".
CString fastestLapCellText(const SessList_S& session);

// The Type cell's items (text, race type) and the selected index.
struct TypeComboItems_S
{
    std::vector<std::pair<CString, int>> items;
    int selected = 0;
};
TypeComboItems_S typeComboItems(int raceType, const std::vector<CString>& categoryNames);

// One cell as the grid shows it.
struct GridCellValue_S
{
    int type = 0;
    CString text;
    int bitmap = kBmpNone;
    bool red = false;    // pending text
    bool number = false; // a number cell
    bool leftAligned = false;
    bool ellipsis = false;  // the Condition cell's button
    TypeComboItems_S combo; // the Type cell
};

// Everything a row's cells depend on beyond the session.
struct GridCellContext_S
{
    std::vector<CString> categoryNames;
    int distanceUnit = 0;
    unsigned short language = 1033;
    CTrackMapDb* trackMaps = nullptr;
    std::function<bool(int)> isQueued;               // the batch still holds the session
    std::function<int(const SessList_S&)> dragSpeed; // the first stored condition's speed
};
GridCellValue_S gridCellValue(int columnType, const SessList_S& session, const GridCellContext_S& context);
// The first stored drag condition's speed of a session (0 without one).
int storedDragSpeed(const SessList_S& session);

// The rows of the old sport documents, listed while the legacy conversion has still to run.
// They carry no session id: the row's data is its document.

// The local start "%d/%d/%d %02d:%02d" followed by the name: what the search text is looked for in.
CString legacyTrackSearchText(CSportTrack& track);
// Whether a filter's list shows the document. A track filter keeps documents whose used beacon is
// the short name of that active catalogue track, and none when the catalogue lacks it.
bool legacyTrackMatches(CSportTrack& track, const SessionFilter_S& filter, CTrackMapDb* catalogue);
// A drag type as the Condition cell's list names it.
CString legacyDragTypeText(int kind, float start, float end, int imperial);

// Everything a document's cells depend on beyond the document.
struct LegacyCellContext_S
{
    std::vector<CString> categoryNames;
    unsigned short language = 1033;
    CTrackMapDb* trackMaps = nullptr;
    CSportProjMgr* sport = nullptr; // the drag types
    const CUnitSetting* units = nullptr;
};
GridCellValue_S legacyCellValue(int columnType, CSportTrack& track, const LegacyCellContext_S& context);

struct LegacyGridRow_S
{
    CSportTrack* track = nullptr;
    // What the row sorts by, in the fields a session row would hold them; id stays 0.
    SessList_S keys;
    GridCellValue_S cells[kColumnTypeCount];
};
// The documents the filter keeps, as rows in the reverse order of collection.
std::vector<LegacyGridRow_S> legacyGridRows(const std::vector<CSportTrack*>& tracks,
                                            const SessionFilter_S& filter,
                                            const LegacyCellContext_S& context);
