/*
 * Builds the printable page as one string. buildRoadbookHtml walks the rows once, opens a title
 * table and a column table at every fifth row, and fills each table row from the distance and
 * observation cell builders. writeRoadbookHtml feeds it the stored rows, the roadbook name and the
 * distance unit setting, then writes the result to the given path. Distances stay in km until
 * inUnit turns them into text, so the builders take km values beside a unit setting.
 */
#include "RoadbookHtml.h"

#include "LangString.h"
#include "LocaleScopeC.h"
#include "ReportHtml.h"
#include "RoadbookFormat.h"
#include "RoadbookModel.h"
#include "SessPackageFormat.h"
#include "UnitSetting.h"

namespace
{
// The page's headings, in the display language of the moment the page is written.
enum
{
    kStrRoadbook = 2620,
    kStrDistance = 2621,
    kStrDirection = 2622,
    kStrObservation = 2623,
    kStrTotal = 2624,
    kStrPartial = 2625,
};

CString heading(int id)
{
    // Loaded on each call, so a page follows the display language in force when it is built. The
    // text is escaped here, and callers can join it to markup as it is.
    CString text;
    loadLangString(id, text);
    return htmlEscape(text);
}

CString num(int value)
{
    CString text;
    text.Format(L"%d", value);
    return text;
}

CString inUnit(double km, bool miles)
{
    // Uses the same factor as the cell editor, so the page and the editor show equal figures for
    // one row.
    return roadbookDistanceText(miles ? km * kRoadbookMilesPerKm : km);
}

const wchar_t* unitName(bool miles)
{
    return miles ? L"mi" : L"km";
}

CString symbolOf(const Roadbook_S& row, int index)
{
    // Start/finish (0) and unknown types show no symbol.
    return roadbookLabel(row.beaconType, index);
}
} // namespace

CString buildRoadbookPageHeader(int page, double totalKm, const CString& roadbookName, int distanceUnit)
{
    const bool miles = roadbookShowsMiles(distanceUnit);
    const CString distance =
        L"<font size='6'><b>" + inUnit(totalKm, miles) + L"</b></font> " + unitName(miles);
    CString t;
    // The three column widths add up to the table's: 80 + 472 + 150 = 702, which is also three
    // cells of 234. Change them together, or the title no longer lines up with the table below it.
    t += L"<table width='702' cellspacing='0' style='border:1px solid' class='center'>\n";
    t += L"<tr height='30'>\n";
    t += L"<td width='80' rowspan='2' style='border-right:1px solid' align='center'><font size='6'><b>";
    // The page number and the distance cell span both rows of this table, which is why the second
    // row holds only the roadbook name.
    t += num(page) + L"</b></font></h1></td>\n";
    t += L"<td width='472' valign='top'>&nbsp;" + heading(kStrRoadbook) + L"</td>\n";
    t += L"<td width='150' rowspan='2' style='border-left:1px solid' align='center'>" + distance + L"</td>\n";
    t += L"</tr>\n";
    t += L"<tr height='50'>\n";
    t += L"<td width='472' align='center' valign='top'>" + htmlEscape(roadbookName) + L"</td>\n";
    t += L"</tr>\n";
    t += L"</table>\n";
    t += L"<br>\n";
    return t;
}

CString buildRoadbookDistanceCell(const Roadbook_S* row, int index, int width, int height, int distanceUnit)
{
    if (!row)
        return CString();
    const bool miles = roadbookShowsMiles(distanceUnit);
    // Sizes are whole pixels, with fractions dropped. For a 234 x 160 cell, H2 is 80, W2 is 117,
    // W4 is 58 and W34 is 702 / 4 = 175.
    const CString W = num(width), H = num(height), H2 = num(height / 2);
    const CString W2 = num(width / 2), W4 = num(width / 4), W34 = num(3 * width / 4);
    CString t;
    t += L"<table width='" + W + L"' height='" + H + L"' cellspacing='0'>\n";
    t += L"<tr height='" + H2 + L"'>\n" + L"<td width='" + W + L"'>\n";
    t += L"<table width='" + W + L"' height='" + H2 + L"' cellspacing='0'>\n";
    t += L"<tr height='" + H2 + L"' valign='top'>\n";
    t += L"<td width='" + W4 + L"' style='border-bottom:1px solid' align='left'>&nbsp;" + heading(kStrTotal) + L"</td>\n";
    t += L"<td width='" + W34 + L"' style='border-bottom:1px solid' align='right'><font size='7'><b>";
    // The stage total appears twice: large in the display unit, then below it in the other unit.
    // The trip further down is shown in the display unit only.
    t += inUnit(row->splitDist, miles) + L"</b></font> " + unitName(miles) + L"<br>";
    t += inUnit(row->splitDist, !miles) + L" " + unitName(!miles) + L"</td>\n";
    t += L"</tr>\n</table>\n</td>\n</tr>\n";
    t += L"<tr height='" + H2 + L"'>\n" + L"<td width='" + W + L"'>";
    t += L"<table width='" + W + L"' height='" + H2 + L"' cellspacing='0'>\n";
    t += L"<tr height='" + H2 + L"' valign='top'>\n";
    t += L"<td width='" + W2 + L"' style='border-right:1px solid' align='left'><font size='7'><b>";
    // The index matters only for a split, whose symbol is its row number; start and finish gates
    // show their letter. The name can hold any characters and so is escaped.
    t += symbolOf(*row, index) + L"</b></font> " + htmlEscape(row->name) + L"</td>\n";
    t += L"<td width='" + W2 + L"'><p align='left'>&nbsp;" + heading(kStrPartial) +
         L"</p><p align='right'><font size='5'><b>";
    t += inUnit(row->sectorDist, miles) + L"</b></font> " + unitName(miles) + L"</p></td>\n";
    t += L"</tr>\n</table>\n</td>\n</tr>\n</table>\n";
    return t;
}

CString buildRoadbookObservationCell(const Roadbook_S* row, int width, int height)
{
    if (!row)
        return CString();
    const CString W = num(width), W2 = num(width / 2);
    // The note takes three quarters of the height and the heading and position the rest: 120 and
    // 40 for a cell 160 high.
    const CString H34 = num(3 * height / 4), H4 = num(height / 4);
    CString dir, lat, lon;
    {
        // The scope covers just the three formats, giving lat and lon a '.' decimal; the user's
        // locale is not needed for the joining that follows.
        LocaleScopeC cLocale;
        dir.Format(L"C.%d\u00B0", roadbookHeadingDegrees(row->heading));
        lat.Format(L"lat: %.6f", row->lat);
        lon.Format(L"lon: %.6f", row->lon);
    }
    CString t;
    t += L"<table width='" + W + L"' height='" + num(height) + L"' cellspacing='0'>\n";
    t += L"<tr height='" + H34 + L"' valign='top'>\n";
    t += L"<td width='" + W + L"' style='border-bottom:1px solid'>" + htmlEscape(row->note) + L"</td>\n";
    t += L"</tr>\n";
    t += L"<tr height='" + H4 + L"'>\n" + L"<td width='" + W + L"'>";
    t += L"<table width='" + W + L"' height='" + H4 + L"' cellspacing='0'>\n";
    t += L"<tr height='" + H4 + L"'>\n";
    t += L"<td width='" + W2 + L"' align='left'><font size='6'><b>" + dir + L"</b></font></td>\n";
    t += L"<td width='" + W2 + L"' align='left'>" + lat + L"<br>" + lon + L"</td>\n";
    t += L"</tr>\n</table>\n</td>\n</tr>\n</table>\n";
    return t;
}

CString buildRoadbookHtml(const std::vector<Roadbook_S>& rows, const CString& roadbookName, int distanceUnit)
{
    if (rows.empty())
        return CString();
    // splitDist is a running total from the first gate, so the last row holds the length of the
    // whole stage. The rows must therefore arrive in gate order.
    const double totalKm = rows.back().splitDist;
    CString t = L"<html>\n<head>\n<style>\n"
                L"table.center { margin-left: auto; margin-right: auto; }\n"
                L"</style>\n</head>\n<body>\n";
    const CString W = num(kRoadbookCellWidth);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const int index = static_cast<int>(i);
        // Rows 0, 5 and 10 start pages 1, 2 and 3; index / 5 + 1 gives the page number.
        if (index % 5 == 0)
        {
            // Closes the previous block's table before the next title. The first block has none to
            // close, and the last one is closed after the loop.
            if (index > 0)
                t += L"</table><br><br><br><br>\n";
            t += buildRoadbookPageHeader(index / 5 + 1, totalKm, roadbookName, distanceUnit);
            t += L"<table width='702' style='border:1px solid' rules='all' cellspacing='0' class='center'>\n";
            t += L"<tr height='50'>\n";
            t += L"<th width='234'><b>" + heading(kStrDistance) + L"</b></td>\n";
            t += L"<th width='234'><b>" + heading(kStrDirection) + L"</b></td>\n";
            t += L"<th width='234'><b>" + heading(kStrObservation) + L"</b></td>\n";
            t += L"</tr>\n";
        }
        t += L"<tr height='" + num(kRoadbookCellHeight) + L"'>\n";
        t += L"<td width='" + W + L"'>" +
             buildRoadbookDistanceCell(&rows[i], index, kRoadbookCellWidth, kRoadbookCellHeight,
                                       distanceUnit) +
             L"</td>\n";
        // The DIRECTION cell is left blank on the page.
        t += L"<td width='" + W + L"'></td>\n";
        t += L"<td width='" + W + L"'>" +
             buildRoadbookObservationCell(&rows[i], kRoadbookCellWidth, kRoadbookCellHeight) + L"</td>\n";
        t += L"</tr>\n";
    }
    t += L"</table>\n</body>\n</html>";
    return t;
}

bool writeRoadbookHtml(const CString& path, const SessList_S& session, int* err)
{
    // The rows come from the Roadbook table as last saved; nothing is recalculated from the gates
    // here. A session without rows gives an empty text, which is still written.
    const CString text = buildRoadbookHtml(readRoadbookOfSession(session.id), getRoadbookName(session.sName),
                                           getUnitSetting()->m_nDistanceUnit);
    return writeUnicodeTextFile(path, text, err);
}
