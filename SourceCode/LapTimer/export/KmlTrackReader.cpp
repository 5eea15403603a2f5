/*
 * Walks the element tree of a KML file and adds the coordinates of its placemarks to a point list.
 * readFile checks the root, readDocument descends through the containers, and readPlacemark hands
 * each geometry to readPoint or readLineString. Both read their text through firstTuple, which
 * sets the cursor that nextTuple and parseTuple move on. The cursor points into the parser's text,
 * so it is of use only while readFile runs.
 */
#include "KmlTrackReader.h"

#include "LogPointList.h"

#include "zqGeoPoint.h"
#include "zqXmlParser.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>
#include <cwchar>
#include <string>

namespace
{
bool isTag(const zqXmlElem_S* node, const wchar_t* tag)
{
    return node && node->name && std::wcscmp(node->name, tag) == 0;
}

// Any XML white space separates tuples (a file may break its coordinates over lines).
bool isSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// The text of the last "coordinates" child; null when none.
const wchar_t* coordinatesOf(const zqXmlElem_S* node)
{
    const wchar_t* text = nullptr;
    // The loop does not stop at the first match, so a later "coordinates" child replaces an
    // earlier one, even if the later one is empty.
    for (const zqXmlElem_S* c = node->firstChild; c; c = c->next)
        if (isTag(c, L"coordinates"))
            text = c->text;
    return text && *text ? text : nullptr;
}

// A decimal number after optional white space, in the C locale's form whatever the user's.
bool parseNumber(const std::wstring& field, double& out)
{
    std::string narrow;
    for (wchar_t c : field)
    {
        if (narrow.empty() && isSpace(c))
            continue;
        // The number ends at the first character outside ASCII, which the cast to char could not
        // carry.
        if (c > 0x7f)
            break;
        narrow += static_cast<char>(c);
    }
    const char* begin = narrow.c_str();
    // std::from_chars accepts a minus sign but no plus sign, so a plus is skipped by hand.
    if (*begin == '+')
        ++begin;
    double value = 0;
    // Parsing stops at the first character that does not fit, so "12m" counts as 12; out is
    // written only on success.
    const auto res = std::from_chars(begin, narrow.c_str() + narrow.size(), value);
    if (res.ec != std::errc())
        return false;
    out = value;
    return true;
}
} // namespace

CKmlTrackReader::CKmlTrackReader(Clock_F clock) : m_clock(std::move(clock))
{
    // An empty std::function would throw when called, so append() can rely on a clock being set.
    if (!m_clock)
        m_clock = [] { return static_cast<int64_t>(std::time(nullptr)); };
}

int CKmlTrackReader::readFile(const wchar_t* path, CLogPointList& points)
{
    zqXmlParser parser;
    int size = 0;
    int error = 0;
    if (!path || !parser.parseFile(path, &size, &error))
        return resultNotXml;
    const zqXmlElem_S* root = parser.getRoot();
    if (!isTag(root, L"kml"))
        return resultNotKml;
    // The list is not cleared: new points follow those it already holds. A file without a Document
    // adds none and still counts as read.
    for (const zqXmlElem_S* c = root->firstChild; c; c = c->next)
        if (isTag(c, L"Document"))
            readDocument(c, points, 1);
    return resultRead;
}

void CKmlTrackReader::readDocument(const zqXmlElem_S* node, CLogPointList& points, int depth)
{
    // Documents and Folders read alike.
    for (const zqXmlElem_S* c = node->firstChild; c; c = c->next)
    {
        if (isTag(c, L"Document") || isTag(c, L"Folder"))
        {
            // The outermost Document has depth 1, so containers at depth 256 are still read and
            // those inside them are skipped, while their sibling placemarks are kept.
            if (depth < kMaxDepth)
                readDocument(c, points, depth + 1);
        }
        else if (isTag(c, L"Placemark"))
            readPlacemark(c, points);
    }
}

void CKmlTrackReader::readPlacemark(const zqXmlElem_S* node, CLogPointList& points)
{
    // The count before reading is also the index of the first point this placemark will add.
    const int before = points.getCount();
    const wchar_t* name = nullptr;
    for (const zqXmlElem_S* c = node->firstChild; c; c = c->next)
    {
        if (isTag(c, L"Point"))
            readPoint(c, points);
        else if (isTag(c, L"LineString"))
            readLineString(c, points);
        else if (isTag(c, L"name"))
            name = c->text;
    }
    // The name waits until all children are read, because it may stand after the geometry. A
    // placemark without points must not name anything, as the index would lie past the end.
    if (points.getCount() > before && name)
        points.at(before).setName(name);
}

void CKmlTrackReader::readLineString(const zqXmlElem_S* node, CLogPointList& points)
{
    const wchar_t* text = coordinatesOf(node);
    if (!text)
        return;
    // One point for all tuples: a tuple without a height keeps the one before it.
    zqGeoPoint_C point;
    if (!firstTuple(text, point))
        return;
    // An invalid position is left out and reading goes on, whereas a tuple without a comma ends
    // the whole line. "10,50,200 11,51" gives two points, both with height 200.
    do
    {
        if (point.isValid())
            append(point, false, points);
    } while (nextTuple(point));
}

void CKmlTrackReader::readPoint(const zqXmlElem_S* node, CLogPointList& points)
{
    const wchar_t* text = coordinatesOf(node);
    zqGeoPoint_C point;
    // Only the first tuple is used, and a Point without a usable one adds nothing.
    if (text && firstTuple(text, point) && point.isValid())
        append(point, true, points);
}

bool CKmlTrackReader::firstTuple(const wchar_t* text, zqGeoPoint_C& point)
{
    m_pCursor = text;
    m_pEnd = text + std::wcslen(text);
    return parseTuple(point);
}

bool CKmlTrackReader::nextTuple(zqGeoPoint_C& point)
{
    return m_pCursor && parseTuple(point);
}

bool CKmlTrackReader::parseTuple(zqGeoPoint_C& point)
{
    while (m_pCursor < m_pEnd && isSpace(*m_pCursor))
        ++m_pCursor;
    if (m_pCursor >= m_pEnd)
        return false;
    std::wstring fields[3];
    int field = 0;
    bool comma = false;
    // Commas split the tuple, and text after a third comma is dropped. The cursor stops at the
    // white space behind the tuple, where the next call starts.
    for (; m_pCursor < m_pEnd && !isSpace(*m_pCursor); ++m_pCursor)
    {
        if (*m_pCursor == L',')
        {
            comma = true;
            ++field;
        }
        else if (field < 3)
            fields[field] += *m_pCursor;
    }
    if (!comma)
        return false;
    // KML puts longitude before latitude, so "9.5,48.1,300" sets lon to 9.5 and lat to 48.1.
    double* targets[3] = {&point.lon, &point.lat, &point.alt};
    for (int i = 0; i < 3; ++i)
    {
        double value = 0;
        // A missing or unreadable field leaves the point's former value in place, for longitude
        // and latitude as well as for height.
        if (fields[i].empty() || !parseNumber(fields[i], value))
            continue;
        // A point keeps its height in single precision: one it cannot hold is no height.
        if (i == 2 && !(std::fabs(value) <= std::numeric_limits<float>::max()))
            continue;
        *targets[i] = value;
    }
    return true;
}

void CKmlTrackReader::append(const zqGeoPoint_C& point, bool mark, CLogPointList& points)
{
    LogPoint_S p;
    p.valid = 1;
    p.lat = point.lat;
    p.lon = point.lon;
    p.height = static_cast<float>(point.alt);
    // The clock is asked for each point, so the times within one file may differ.
    p.time = m_clock();
    points.add(p, false, mark, false);
}
