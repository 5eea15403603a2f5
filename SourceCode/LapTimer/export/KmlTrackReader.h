#pragma once
// Reads the placemarks of a KML file into a logger point list: every coordinate of a LineString
// and the first of a Point become points (a Point's with the second mark, type 2), the
// placemark's name goes on the first point it produced, and every point carries the time of
// reading from the reader's clock. A height a point cannot hold in single precision (out of its
// range, infinite or not a number) counts as none: the point keeps the height before it. Placemarks count only inside a Document (at any depth of
// Documents and Folders) under the "kml" root.

#include <cstdint>
#include <functional>

class CLogPointList;
struct zqXmlElem_S;
class zqGeoPoint_C;

class CKmlTrackReader
{
public:
    enum Result_E
    {
        resultRead = 0,
        resultNotXml = 11,
        resultNotKml = 13,
    };
    using Clock_F = std::function<int64_t()>;

    // The clock gives UTC seconds since 1970; the system clock when none is given.
    explicit CKmlTrackReader(Clock_F clock = {});

    int readFile(const wchar_t* path, CLogPointList& points);

    // Documents and Folders nested deeper than this are not read (a hostile file could otherwise
    // exhaust the stack).
    static constexpr int kMaxDepth = 256;

private:
    void readDocument(const zqXmlElem_S* node, CLogPointList& points, int depth);
    void readPlacemark(const zqXmlElem_S* node, CLogPointList& points);
    void readLineString(const zqXmlElem_S* node, CLogPointList& points);
    void readPoint(const zqXmlElem_S* node, CLogPointList& points);
    // The first tuple from the start of the text, the next from the cursor; false at the end or
    // for a tuple without a comma.
    bool firstTuple(const wchar_t* text, zqGeoPoint_C& point);
    bool nextTuple(zqGeoPoint_C& point);
    bool parseTuple(zqGeoPoint_C& point);
    void append(const zqGeoPoint_C& point, bool mark, CLogPointList& points);

    Clock_F m_clock;
    const wchar_t* m_pCursor = nullptr;
    const wchar_t* m_pEnd = nullptr;
};
