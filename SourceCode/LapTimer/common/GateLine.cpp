/*
 * Gate lines of text become beacon records here, read at two levels of strictness. parseGateLine
 * takes the leading values it can read and checks their range, while isWholeGateLine first demands
 * that each comma-separated field is a complete number and then leaves the range to parseGateLine.
 * validGateLines filters by the strict test; beaconsFromLines does no filtering, so beacon i
 * belongs to line i.
 */
#include "GateLine.h"

#include "GeoCalc.h"
#include "LocaleScopeC.h"

#include <cmath>
#include <cwchar>
#include <string>

bool isGatePosition(double lat, double lon)
{
    return std::isfinite(lat) && std::isfinite(lon) && std::fabs(lat) <= 90.0 && std::fabs(lon) <= 180.0;
}

bool isGateWidth(double metres)
{
    return std::isfinite(metres) && metres >= 0 && metres <= kMaxGateWidthMetres;
}

int parseGateLine(const CString& line, GateLine_S* gate)
{
    if (!gate)
        return 0;
    // Reading into a copy leaves the caller's record untouched when the line is refused.
    GateLine_S read = *gate;
    int n = 0;
    {
        // With a decimal comma in force, %lf would stop at the point of 48.5 and the rest of the
        // line would not match.
        LocaleScopeC cLocale;
        n = std::swscanf(line.GetString(), L"%d , %lf , %lf , %lf , %lf , %lf", &read.type, &read.lat1, &read.lon1,
                         &read.lat2, &read.lon2, &read.heading);
    }
    if (n <= 0)
        return 0;
    // Only the values read are judged; a short line keeps the defaults for the rest.
    const double values[5] = {read.lat1, read.lon1, read.lat2, read.lon2, read.heading};
    const double bounds[5] = {90.0, 180.0, 90.0, 180.0, HUGE_VAL};
    // n counts the type as well, so n = 3 means that only lat1 and lon1 are checked.
    for (int i = 0; i + 1 < n; ++i)
    {
        if (!std::isfinite(values[i]) || std::fabs(values[i]) > bounds[i])
            return 0;
    }
    *gate = read;
    return n;
}

bool isWholeGateLine(const CString& line)
{
    const std::wstring& text = line.str();
    std::vector<std::wstring> fields;
    size_t start = 0;
    for (;;)
    {
        const size_t comma = text.find(L',', start);
        // A trailing comma adds an empty last field, which fails the number test below.
        fields.push_back(text.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start));
        if (comma == std::wstring::npos)
            break;
        start = comma + 1;
    }
    if (fields.size() < 5 || fields.size() > 6)
        return false;
    LocaleScopeC cLocale;
    for (size_t i = 0; i < fields.size(); ++i)
    {
        const wchar_t* begin = fields[i].c_str();
        wchar_t* end = nullptr;
        if (i == 0)
            std::wcstol(begin, &end, 10);
        else
            std::wcstod(begin, &end);
        if (end == begin)
            return false;
        while (*end == L' ' || *end == L'\t' || *end == L'\r')
            ++end;
        if (*end != 0)
            return false;
    }
    GateLine_S gate;
    return parseGateLine(line, &gate) == static_cast<int>(fields.size());
}

std::vector<CString> validGateLines(const std::vector<CString>& lines)
{
    std::vector<CString> valid;
    for (const CString& line : lines)
    {
        if (isWholeGateLine(line))
            valid.push_back(line);
    }
    return valid;
}

std::vector<Beacon_S> beaconsFromLines(const std::vector<CString>& lines)
{
    std::vector<Beacon_S> beacons(lines.size(), Beacon_S{});
    CGeoCalc geo;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        GateLine_S gate;
        // A refused line leaves the record alone, so this replaces its default type of -1.
        gate.type = 0;
        parseGateLine(lines[i], &gate);
        Beacon_S& b = beacons[i];
        b.type = gate.type;
        b.lat = (gate.lat1 + gate.lat2) / 2;
        b.lon = (gate.lon1 + gate.lon2) / 2;
        b.heading = gate.heading;
        // Kilometres to metres, cut not rounded: 0.0129 km gives 12.
        b.width = static_cast<int>(geo.ecefDistance(gate.lat1, gate.lon1, gate.lat2, gate.lon2) * 1000);
        b.color = 0;
    }
    return beacons;
}
