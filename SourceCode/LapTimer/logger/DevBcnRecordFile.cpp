/*
 * Copies a device beacon file into an in-memory list and writes that list out as text. read()
 * comes first, since writeText() takes the records, the open-track flag and the gate width from
 * what it stored.
 */
#include "DevBcnRecordFile.h"

#include "DevBcnFile.h"
#include "GeoCalc.h"
#include "LocaleScopeC.h"
#include "zqUniFile.h"

#include <cstdio>
#include <string>

void CDevBcnRecordFile::read(const std::wstring& path, int count, int width)
{
    m_records.clear();
    m_nOpenTrack = 0;
    m_nWidth = width;
    CDevBcnFile file;
    if (!file.loadCount(path.c_str(), count, width))
        return;
    m_nOpenTrack = file.getOpenTrackFlag();
    const int kept = file.getCount();
    m_records.reserve(static_cast<size_t>(kept));
    for (int i = 0; i < kept; ++i)
    {
        const DevBcnEntry_S& e = file.getEntry(i);
        const int kind = i == 0 ? 1 : (i == kept - 1 ? 2 : 3);
        m_records.push_back({kind, e.lat, e.lon, e.heading});
    }
}

bool CDevBcnRecordFile::writeText(const std::wstring& path) const
{
    zqUniFile_C file;
    if (!file.open(path.c_str(), zqUniFile_C::modeWrite, zqUniFile_C::encUtf16le))
        return false;
    LocaleScopeC cLocale;
    const size_t count = m_records.size();
    for (size_t i = 0; i < count; ++i)
    {
        const DevBcnRecord_S& r = m_records[i];
        // The line depends on position and track flag, not on the stored kind: three beacons give
        // 1, 3, 2 on an open track (flag 1) and 0, 3, 3 on a closed one.
        const wchar_t* kindLine = L"3\n";
        if (i == 0)
            kindLine = m_nOpenTrack == 0 ? L"0\n" : L"1\n";
        else if (i == count - 1 && m_nOpenTrack == 1)
            kindLine = L"2\n";
        file.write(kindLine, 2);

        double ends[4];
        gateEndPointsSphere(r.lat, r.lon, r.heading, m_nWidth, ends);
        // Sized per line: a corrupt entry can hold a float of 39 digits.
        const char* format = "%.15f, %.15f, %.15f, %.15f\n";
        const int length = std::snprintf(nullptr, 0, format, ends[0], ends[1], ends[2], ends[3]);
        // The string's own terminator slot takes the NUL that snprintf adds, hence size() + 1 in
        // the second call.
        std::string line(length > 0 ? static_cast<size_t>(length) : 0, '\0');
        if (length > 0)
            std::snprintf(line.data(), line.size() + 1, format, ends[0], ends[1], ends[2], ends[3]);
        // Widening char by char is enough because the formatted numbers are plain ASCII.
        const std::wstring wide(line.begin(), line.end());
        file.write(wide.c_str(), static_cast<int>(wide.size()));
    }
    file.close();
    return true;
}
