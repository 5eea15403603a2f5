// The KML track reader over a file: placemarks at any depth of Documents and Folders, their
// LineStrings and Points. Every point it gives must be a fix on the globe, at the reader's clock,
// of a plain or second-mark type, with a height the point can hold.
#include "FuzzSupport.h"

#include "KmlTrackReader.h"
#include "LogPointList.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr int64_t kNow = 1700000000;
    const std::wstring path = fuzz::wide(fuzz::writeInput("track.kml", data, size));
    CLogPointList points(false);
    CKmlTrackReader reader([] { return kNow; });
    const int result = reader.readFile(path.c_str(), points);
    if (result != CKmlTrackReader::resultRead && result != CKmlTrackReader::resultNotXml &&
        result != CKmlTrackReader::resultNotKml)
        fuzz::fail("an unknown result");
    if (result != CKmlTrackReader::resultRead && points.getCount() != 0)
        fuzz::fail("points from a file that was not read");
    for (int i = 0; i < points.getCount(); ++i)
    {
        const LogPoint_S& p = points.at(i);
        if (!(p.lat >= -90 && p.lat <= 90 && p.lon >= -180 && p.lon <= 180))
            fuzz::fail("a point off the globe");
        if (p.valid != 1 || p.time != kNow)
            fuzz::fail("a point without its fix or time");
        if (p.type != LogPoint_S::TYPE_POINT && p.type != LogPoint_S::TYPE_SECOND_MARK)
            fuzz::fail("a point of another type");
        if (!std::isfinite(p.height))
            fuzz::fail("a height the point cannot hold");
    }
    return 0;
}
