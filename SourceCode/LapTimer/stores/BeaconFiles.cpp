/*
 * Reads timing gates from a binary file of fixed-size little-endian records and turns them into
 * text. readBcnFile is the one reader: it checks the entries, names the gates and puts them in
 * running order in a table. gateText passes that table through a formatter, so the .bcns text and
 * the short gate file come from the same gates; convertBcnToBcns adds the writing to disk.
 * trackDescriptionText stands apart: it works on the JSON fields of a catalogue row, not on a gate
 * file.
 */
#include "BeaconFiles.h"

#include "JsonFields.h"

#include "GateLine.h"
#include "GeoCalc.h"
#include "LocaleScopeC.h"
#include "ReplaceTextFile.h"
#include "StdioFileEx.h"
#include "zqFileSys.h"
#include "zqJsonReader.h"

#include "Platform/Utf.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace
{
constexpr size_t kHeaderBytes = 180;
// The count takes the last four bytes of the header, so the entries follow it directly.
constexpr size_t kCountOffset = 176;
constexpr size_t kEntryBytes = 64;
// The header and one entry: anything shorter holds no gate.
constexpr size_t kMinFileBytes = kHeaderBytes + kEntryBytes;
// A full table: 180 + 64 * 128 = 8372 bytes. It also sizes the read buffer, which lies on the
// stack.
constexpr size_t kMaxFileBytes = kHeaderBytes + kEntryBytes * kMaxBeacons;

// Put together byte by byte, so neither the host's byte order nor the alignment of `p` matters.
uint32_t le32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint64_t le64(const unsigned char* p)
{
    return static_cast<uint64_t>(le32(p)) | static_cast<uint64_t>(le32(p + 4)) << 32;
}

int32_t readInt(const unsigned char* p)
{
    return static_cast<int32_t>(le32(p));
}

double readDouble(const unsigned char* p)
{
    const uint64_t raw = le64(p);
    double value;
    // The bits are copied because reading them through a cast pointer would break the aliasing
    // rules.
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

double readFloat(const unsigned char* p)
{
    const uint32_t raw = le32(p);
    float value;
    std::memcpy(&value, &raw, sizeof value);
    return static_cast<double>(value);
}

// `splitNo` moves on only for type 3, so the splits become S1, S2 and so on whatever gates lie
// between them. A type outside 0 to 3 keeps an empty name.
void nameBeacon(Beacon_S& beacon, int& splitNo)
{
    std::memset(beacon.name, 0, sizeof beacon.name);
    switch (beacon.type)
    {
    case 0:
        std::snprintf(beacon.name, sizeof beacon.name, "Start/Finish");
        break;
    case 1:
        std::snprintf(beacon.name, sizeof beacon.name, "Start");
        break;
    case 2:
        std::snprintf(beacon.name, sizeof beacon.name, "Finish");
        break;
    case 3:
        std::snprintf(beacon.name, sizeof beacon.name, "S%d", splitNo++);
        break;
    default:
        break;
    }
}

// The text `formatGate` makes of each gate of `srcPath`; empty when it holds none.
template <typename FormatGate> CString gateText(const CString& srcPath, FormatGate formatGate)
{
    Beacon_S table[kMaxBeacons] = {};
    const int n = readBcnFile(srcPath, table);
    CString text;
    // Held over the whole loop so that the formatters print '.' decimals; a decimal comma would
    // run into the commas between the fields.
    LocaleScopeC cLocale;
    for (int i = 0; i < n; ++i)
    {
        double ends[4];
        gateEndPointsSphere(table[i].lat, table[i].lon, table[i].heading, table[i].width, ends);
        text += formatGate(table[i], ends);
    }
    return text;
}

// That text written as UTF-16LE with a byte-order mark; false when there were no gates or the
// target could not be made.
template <typename FormatGate>
bool writeGateText(const CString& srcPath, const CString& dstPath, FormatGate formatGate)
{
    const CString text = gateText(srcPath, formatGate);
    return !text.IsEmpty() && replaceUnicodeTextFile(dstPath, text);
}

// The ends passed in go unused, as makeBcnsLine works them out itself.
CString bcnsGate(const Beacon_S& b, const double*)
{
    return makeBcnsLine(b) + L"\r\n";
}

using namespace jsonfields;

// Gives the key of the local name in the names object. Null, for any other country, leaves the
// display name English only.
const wchar_t* localLanguageOf(const CString& countryCode)
{
    if (countryCode == L"TWN")
        return L"ZH_TW";
    if (countryCode == L"JPN")
        return L"JA";
    if (countryCode == L"CHN")
        return L"ZH_CN";
    if (countryCode == L"GER")
        return L"DE";
    return nullptr;
}
} // namespace

int readBcnFile(const CString& path, Beacon_S table[kMaxBeacons])
{
    if (!table)
        return 0;
    FILE* file = openFileW(path, L"rb");
    if (!file)
        return 0;
    // Only the header and at most a full table of entries matter; the rest is never read.
    unsigned char bytes[kMaxFileBytes];
    const size_t length = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    if (length < kMinFileBytes)
        return 0;

    // A count beyond the table or beyond the entries present is cut to what both can hold.
    const int32_t headerCount = readInt(bytes + kCountOffset);
    // The division drops a partial last entry: 500 bytes hold (500 - 180) / 64 = 5 gates, so a
    // header count of 10 is cut to 5.
    const int inFile = static_cast<int>((length - kHeaderBytes) / kEntryBytes);
    int n = headerCount < inFile ? headerCount : inFile;
    if (n > kMaxBeacons)
        n = kMaxBeacons;
    // The header count is signed, so a zero or negative one ends here.
    if (n < 1)
        return 0;

    Beacon_S entries[kMaxBeacons] = {};
    int splitNo = 1;
    int start = -1;
    int finish = -1;
    int kept = 0;
    for (int i = 0; i < n; ++i)
    {
        const unsigned char* e = bytes + kHeaderBytes + kEntryBytes * static_cast<size_t>(i);
        Beacon_S& b = entries[kept];
        b.type = readInt(e);
        b.lat = readDouble(e + 36);
        b.lon = readDouble(e + 44);
        b.heading = readFloat(e + 52);
        b.width = readInt(e + 56);
        b.color = readInt(e + 60);
        // A gate off the globe or of no sensible width is left out; the file's others still load.
        if (!isGatePosition(b.lat, b.lon) || !std::isfinite(b.heading) || !isGateWidth(b.width))
        {
            // `kept` stays put, so the next entry reuses this slot, and the split numbers run on
            // without a gap.
            b = Beacon_S{};
            continue;
        }
        nameBeacon(b, splitNo);
        // When a file has several starts or finishes, the last one of each is used.
        if (b.type == 0 || b.type == 1)
            start = kept;
        else if (b.type == 2)
            finish = kept;
        ++kept;
    }
    n = kept;
    if (n < 1)
        return 0;

    // Positions the order leaves open (no start gate, too few splits) stay zero-filled.
    Beacon_S ordered[kMaxBeacons] = {};
    if (start >= 0)
        ordered[0] = entries[start];
    // Slot 0 belongs to the start gate, so the splits begin at 1.
    int next = 1;
    for (int i = 0; i < n && next < n; ++i)
    {
        if (entries[i].type != 0 && entries[i].type != 1 && entries[i].type != 2)
            ordered[next++] = entries[i];
    }
    // Only a type 1 start takes a separate finish. For start, finish, split, split, n is 4: the
    // start goes to 0, the splits to 1 and 2, the finish to 3.
    if (start >= 0 && ordered[0].type == 1 && finish >= 0 && n > 1)
        ordered[n - 1] = entries[finish];
    // The caller's table is first written here, so a return of 0 leaves it as it was.
    for (int i = 0; i < n; ++i)
        table[i] = ordered[i];
    return n;
}

CString makeBcnsLine(const Beacon_S& b)
{
    double ends[4];
    gateEndPointsSphere(b.lat, b.lon, b.heading, b.width, ends);
    LocaleScopeC cLocale;
    CString line;
    line.Format(L"%d, %.10f, %.10f, %.10f, %.10f, %.10f", b.type, ends[0], ends[1], ends[2], ends[3],
                b.heading);
    return line;
}

void convertBcnToBcns(const CString& srcPath, const CString& dstPath)
{
    std::error_code ec;
    // `Find` gives -1 for no match and 0 for a match at the very start; both are refused. With
    // `ec`, a failed lookup counts as a missing file and does not throw.
    if (!std::filesystem::exists(plat::wideToUtf8(srcPath.str()), ec) || dstPath.Find(L".bcns") < 1)
        return;
    writeGateText(srcPath, dstPath, bcnsGate);
}

CString bcnsTextOfBcn(const CString& srcPath)
{
    return gateText(srcPath, bcnsGate);
}

CString textBcnOfBcn(const CString& srcPath)
{
    // Each gate takes two lines, the type and then its four end coordinates; the heading is not
    // written.
    return gateText(srcPath, [](const Beacon_S& b, const double* ends) {
        CString lines;
        lines.Format(L"%d\r\n%.10f,%.10f,%.10f,%.10f\r\n", b.type, ends[0], ends[1], ends[2], ends[3]);
        return lines;
    });
}

CString trackDescriptionText(const TrackMap_S& row)
{
    CString text;
    {
        const auto box = parseJson(row.boundary);
        LocaleScopeC cLocale;
        text.Format(L"bound\r\n%.10f\r\n%.10f\r\n%.10f\r\n%.10f\r\nangle\r\n0\r\n",
                    numberMember(box.get(), L"RTLat"), numberMember(box.get(), L"LBLon"),
                    numberMember(box.get(), L"LBLat"), numberMember(box.get(), L"RTLon"));
    }
    const auto names = parseJson(row.fName);
    const wchar_t* english = stringMember(names.get(), L"EN");
    CString display = english ? english : L"";
    if (const wchar_t* language = localLanguageOf(row.countryCode))
    {
        // For JPN the key is JA, which gives the English name followed by the Japanese one in
        // brackets. Without that key the English name stands alone.
        if (const wchar_t* local = stringMember(names.get(), language))
            display = display + L" (" + local + L")";
    }
    text += L"name\r\n" + display + L"\r\n";
    return text;
}
