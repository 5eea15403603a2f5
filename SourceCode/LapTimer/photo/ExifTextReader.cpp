/*
 * Turns a text listing of tags into typed fields. The listing beside the photo is read line by
 * line, each line is tried against a table of keys, and the matching reader method converts the
 * value and stores it in the object. Numbers go through the C parsers, so a value without a
 * leading number is stored as 0 and raises no error. Dates and exposures have free functions that
 * answer 0 for input they refuse. The fields are not reset between calls, so a second listing read
 * into the same object overlays the first.
 */
#include "ExifTextReader.h"

#include "Platform/Utf.h"
#include "hxlFileTime.h"

#include <climits>
#include <cstdio>
#include <ctime>
#include <cwchar>
#include <fstream>
#include <string>

namespace
{
bool isLeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month indexes the table directly, so the caller must have checked that m is 1 to 12.
    return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}
} // namespace

CString getKeyValue(const CString& line, const wchar_t* key)
{
    // The split is at the first colon, so a value may hold colons itself, as a date does:
    // "Date/Time Original : 2024:05:01 10:00:00" keeps its whole date.
    const int colon = line.Find(L':');
    if (colon < 0)
        return CString();
    CString name = line.Left(colon);
    name.Trim();
    if (name.Compare(key) != 0)
        return CString();
    // The tool puts one blank after the colon.
    return colon + 2 < line.GetLength() ? line.Mid(colon + 2) : CString();
}

uint64_t parseExifDateTime(const CString& text)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // Text after the sixth number, such as a zone or fractions of a second, is ignored.
    if (std::swscanf(text, L"%d:%d:%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6)
        return 0;
    // The month test must stand before daysInMonth(), which uses the month as an index; || stops
    // at the first failure. 2024:02:29 passes, while 2023:02:29 is refused because that February
    // has 28 days.
    if (y < 1601 || y > 30827 || mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo) || h < 0 || h > 23 ||
        mi < 0 || mi > 59 || s < 0 || s > 59)
        return 0;
    std::tm parts{};
    parts.tm_year = y - 1900;
    parts.tm_mon = mo - 1;
    parts.tm_mday = d;
    parts.tm_hour = h;
    parts.tm_min = mi;
    parts.tm_sec = s;
    hxlFileTime_S t{};
    // timegm() reads the parts as UTC, so the computer's own time zone does not shift the camera's
    // clock time.
    t.setUnixTime(static_cast<int64_t>(timegm(&parts)), 0);
    return t.value();
}

int exposureFromSeconds(double seconds)
{
    // A time (or its reciprocal, rounded up below) past the int range is no camera's: refused, as
    // is NaN.
    constexpr double kLimit = INT_MAX - 10.0;
    // The first test is written as a negation because every comparison with NaN is false.
    if (!(seconds > 0) || seconds >= kLimit || 1 / seconds >= kLimit)
        return 0;
    // Fractions of long times are dropped: 2.5 s gives -2.
    if (seconds >= 1)
        return -static_cast<int>(seconds);
    // Cameras print 1/125 and 1/250 but store 0.008 and 0.004: round to the printed tens.
    const int n = static_cast<int>(1 / seconds);
    // 0.0167 s gives n = 59 and r = 9, so the result is 60; 0.0031 s gives 322 and r = 2, so 320.
    // A remainder of 5 stays, which keeps 125.
    const int r = n % 10;
    if (r > 5)
        return n - r + 10;
    if (r >= 1 && r <= 4)
        return n - r;
    return n;
}

void CExifTextReader::readDateTime(const CString& value)
{
    m_nTime = parseExifDateTime(value);
}

void CExifTextReader::readLatitude(const CString& value)
{
    m_dLatitude = std::wcstod(value, nullptr);
    m_bHasPosition = true;
}

void CExifTextReader::readLongitude(const CString& value)
{
    m_dLongitude = std::wcstod(value, nullptr);
    m_bHasPosition = true;
}

// The number is stored without a range check.
void CExifTextReader::readOrientation(const CString& value)
{
    m_nOrientation = static_cast<int>(std::wcstol(value, nullptr, 10));
}

void CExifTextReader::readMake(const CString& value)
{
    m_camera.make = value;
}

void CExifTextReader::readModel(const CString& value)
{
    m_camera.model = value;
}

void CExifTextReader::readFlash(const CString& value)
{
    // Bits 0 and 1: fired, or a return was detected; 16 alone means "off".
    if (std::wcstol(value, nullptr, 10) & 3)
        m_camera.flashFired = true;
}

void CExifTextReader::readFocalLength(const CString& value)
{
    m_camera.focalLength = std::wcstod(value, nullptr);
}

// A refused time stores 0, which replaces the start value of 1.
void CExifTextReader::readExposureTime(const CString& value)
{
    m_camera.exposure = exposureFromSeconds(std::wcstod(value, nullptr));
}

void CExifTextReader::readFNumber(const CString& value)
{
    m_camera.fNumber = std::wcstod(value, nullptr);
}

void CExifTextReader::readIso(const CString& value)
{
    m_camera.iso = static_cast<int>(std::wcstol(value, nullptr, 10));
}

void CExifTextReader::readExposureBias(const CString& value)
{
    m_camera.exposureBias = std::wcstod(value, nullptr);
}

void CExifTextReader::readImageWidth(const CString& value)
{
    m_nImageWidth = static_cast<int>(std::wcstol(value, nullptr, 10));
}

void CExifTextReader::readImageHeight(const CString& value)
{
    m_nImageHeight = static_cast<int>(std::wcstol(value, nullptr, 10));
}

void CExifTextReader::readLine(const CString& line)
{
    using Reader = void (CExifTextReader::*)(const CString&);
    // To read another tag, add a reader method with this signature and a row with the exact key
    // text.
    static const struct
    {
        const wchar_t* key;
        Reader read;
    } kKeys[] = {
        {L"Date/Time Original", &CExifTextReader::readDateTime},
        {L"GPS Latitude", &CExifTextReader::readLatitude},
        {L"GPS Longitude", &CExifTextReader::readLongitude},
        {L"Orientation", &CExifTextReader::readOrientation},
        {L"Make", &CExifTextReader::readMake},
        {L"Camera Model Name", &CExifTextReader::readModel},
        {L"Flash", &CExifTextReader::readFlash},
        {L"Focal Length", &CExifTextReader::readFocalLength},
        {L"Exposure Time", &CExifTextReader::readExposureTime},
        {L"F Number", &CExifTextReader::readFNumber},
        {L"ISO", &CExifTextReader::readIso},
        {L"Exposure Compensation", &CExifTextReader::readExposureBias},
        // The photo takes its orientation only from an image stored wider than high.
        {L"Image Width", &CExifTextReader::readImageWidth},
        {L"Image Height", &CExifTextReader::readImageHeight},
    };
    for (const auto& k : kKeys)
    {
        const CString value = getKeyValue(line, k.key);
        // Empty means either another key or a tag without a value; both leave the field as it was.
        if (!value.IsEmpty())
            (this->*k.read)(value);
    }
}

bool CExifTextReader::readFile(const CString& photoPath)
{
    // The dot must be in the file's own name, not in a folder's.
    const int dot = photoPath.ReverseFind(L'.');
    // A name that starts with its only dot is refused too: in "/a/.jpg" the slash is at 2 and the
    // dot at 3, and 3 <= 3. Without a slash the right side is 0, so "b.jpg" passes with its dot at
    // 1.
    if (dot <= photoPath.ReverseFind(L'/') + 1)
        return false;
    const CString listing = photoPath.Left(dot) + L".exif";
    std::ifstream in(plat::wideToUtf8(listing.str()), std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line))
    {
        // Binary mode leaves the carriage return of a CRLF line in place, and getKeyValue() trims
        // only the key, so it would end up in the value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        readLine(CString(plat::utf8ToWide(line)));
    }
    return true;
}
