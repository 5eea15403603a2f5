#pragma once
// The printable roadbook page: blocks of five rows, each under a title table with the page
// number, the roadbook's name and the stage's total distance, in a three-column table
// DISTANCE / DIRECTION / OBSERVATION, the headings in the display language. Written UTF-16LE
// with a byte-order mark. Names, notes and the roadbook name come from packages too, so they
// reach the page escaped.

#include "Roadbook.h"
#include "SessList.h"

#include "Platform/mfc/CString.h"

#include <vector>

// Fixed cell size of the page, in pixels.
inline constexpr int kRoadbookCellWidth = 234;
inline constexpr int kRoadbookCellHeight = 160;

// The title table of a page block; totalKm in km, shown in the display unit first.
CString buildRoadbookPageHeader(int page, double totalKm, const CString& roadbookName, int distanceUnit);
// The DISTANCE cell of row `index` (0-based); empty for no row.
CString buildRoadbookDistanceCell(const Roadbook_S* row, int index, int width, int height, int distanceUnit);
// The OBSERVATION cell; empty for no row.
CString buildRoadbookObservationCell(const Roadbook_S* row, int width, int height);
// The whole page; empty for no rows.
CString buildRoadbookHtml(const std::vector<Roadbook_S>& rows, const CString& roadbookName, int distanceUnit);
// Writes the session's roadbook page (rows of the Roadbook table, the session's roadbook name,
// the unit setting) to path, replacing it; no rows give an empty file. False when the file
// could not be written.
bool writeRoadbookHtml(const CString& path, const SessList_S& session, int* err = nullptr);
