/*
 * Reads the stored validity window and words it for display, and separately replaces the
 * assisted-GPS files in a folder. For display, readAgpsLine fills the window that agpsLabels
 * compares with the caller's time. For the download, the firmware text becomes a number,
 * agpsDownloadFor picks the file by model, outdated files are removed and fetchAgpsInto brings the
 * new one. Network, clock and serial update are reached through AgpsDownloadServices_S, which
 * webAgpsServices fills except for the serial update, so the steps also run with other functions
 * in their place.
 */
#include "AgpsDrive.h"

#include "AgpsSource.h"
#include "HttpClient.h"
#include "LangString.h"
#include "PostMethod.h"
#include "RegistrySetting.h"
#include "VersionParts.h"
#include "zqJsonReader.h"

#include "Platform/Utf.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace
{
// 1980-01-06 00:00:00 UTC
constexpr int64_t kGpsEpochUtc = 315964800;

int64_t leadingInt(const std::wstring& text)
{
    // Digits after optional spaces and a sign, as the C library reads them; nothing is 0.
    errno = 0;
    wchar_t* end = nullptr;
    const long long v = std::wcstoll(text.c_str(), &end, 10);
    // The C library returns its largest or smallest value for a number out of range; errno tells
    // that apart, which is why it is cleared before the call.
    return errno == ERANGE ? 0 : v;
}

CString lang(int id)
{
    CString text;
    loadLangString(id, text);
    return text;
}

CString dateText(int64_t utc)
{
    const time_t t = static_cast<time_t>(utc);
    std::tm p{};
    // The conversion fails when the year does not fit its field; the label then has no date after
    // its colon.
    if (!gmtime_r(&t, &p))
        return CString();
    wchar_t buf[64];
    std::swprintf(buf, 64, L"%d/%d/%d %.2d:%.2d", p.tm_year + 1900, p.tm_mon + 1, p.tm_mday, p.tm_hour, p.tm_min);
    return CString(buf);
}

// The translated text with its two "%d" filled in order; English when it does not have exactly
// those two conversions (a text is never handed to printf as it stands).
CString fillTwoInts(int id, int a, int b)
{
    // Copies the format, putting a and then b in place of "%d" and a single percent sign for "%%".
    // Another conversion, a lone percent sign at the end, or a third "%d" makes it fail, and so do
    // fewer than two.
    auto fill = [a, b](const std::wstring& format, std::wstring& out) {
        out.clear();
        int used = 0;
        for (size_t i = 0; i < format.size(); ++i)
        {
            if (format[i] != L'%')
            {
                out += format[i];
                continue;
            }
            if (i + 1 < format.size() && format[i + 1] == L'%')
            {
                out += L'%';
                ++i;
                continue;
            }
            if (i + 1 >= format.size() || format[i + 1] != L'd' || used == 2)
                return false;
            out += std::to_wstring(used++ == 0 ? a : b);
            ++i;
        }
        return used == 2;
    };
    std::wstring out;
    if (!fill(lang(id).str(), out))
    {
        size_t count = 0;
        const LangStringTable_S* tables = langStringTables(count);
        CString english;
        loadLangStringFrom(tables, count, kLangEnglishUS, id, english);
        fill(english.str(), out);
    }
    return CString(out);
}
} // namespace

int64_t gpsWeekToUtc(int64_t week, int64_t seconds)
{
    // Week 2300 with 0 seconds gives 315964800 + 2300 × 604800 = 1707004800, which is 2024-02-04
    // 00:00 UTC.
    return kGpsEpochUtc + week * kAgpsValiditySeconds + seconds;
}

bool readAgpsLine(const std::vector<CString>& lines, AgpsValidity_S& out)
{
    out = AgpsValidity_S();
    for (const CString& text : lines)
    {
        const std::wstring& line = text.str();
        if (line.find(L"AGPS:") == std::wstring::npos)
            continue;
        const std::wstring value = line.size() > 5 ? line.substr(5) : std::wstring();
        // True only says that the line was found; out keeps valid false, which agpsLabels shows as
        // dashes.
        if (value == L"0000,000000")
            return true;
        int64_t week = 0;
        int64_t seconds = 0;
        const size_t comma = value.find(L',');
        // A value without a comma is taken as seconds into week 0.
        if (comma == std::wstring::npos)
            seconds = leadingInt(value);
        else
        {
            week = leadingInt(value.substr(0, comma));
            seconds = leadingInt(value.substr(comma + 1));
        }
        out.valid = true;
        out.startUtc = gpsWeekToUtc(week, seconds);
        out.endUtc = out.startUtc + kAgpsValiditySeconds;
        return true;
    }
    return false;
}

AgpsLabels_S agpsLabels(const AgpsValidity_S& window, int64_t nowUtc)
{
    AgpsLabels_S labels;
    if (!window.valid)
    {
        labels.start = lang(233) + L": --";
        labels.end = lang(234) + L": --";
        labels.stateString = 776;
        labels.state = lang(776);
        return labels;
    }
    labels.start = lang(233) + L": " + dateText(window.startUtc);
    labels.end = lang(234) + L": " + dateText(window.endUtc);
    // Testing for expiry first keeps the remaining time below positive, so days and hours are
    // never negative.
    if (window.endUtc <= nowUtc)
    {
        labels.stateString = 772;
        labels.state = lang(772);
        return labels;
    }
    const int64_t left = window.endUtc - nowUtc;
    labels.stateString = 775;
    // With 90000 seconds left this gives 90000 / 86400 = 1 day, and the remaining 3600 seconds
    // give 1 hour.
    labels.state = fillTwoInts(775, int(left / 86400), int(left % 86400 / 3600));
    return labels;
}

int firmwareVersionNumber(const CString& version)
{
    // The weights keep versions in order only while the middle and last parts stay below 100:
    // "1.100" would give 20000, the same as "2.0". An empty text gives 0.
    const VersionParts_S v = splitVersionText(version.str());
    // "88" is the middle part alone: 88 × 100.
    return int(leadingInt(v.major) * 10000 + leadingInt(v.minor) * 100 + leadingInt(v.patch));
}

AgpsDownload_S agpsDownloadFor(const CString& model, int firmware)
{
    const std::wstring& m = model.str();
    const std::string epo = "public/AGPS/EPO/MTK7d.EPO";
    const std::string epo2 = "public/AGPS/EPO2/MTK7d.EPO";
    if (m == L"VX-K3100" || m == L"VX-K3100P")
        return {"MTK7d.EPO", epo, true};
    if (m == L"HB-7500RR")
        return {"MTK7d.EPO", firmware <= 88 ? epo : epo2, false};
    // 10507 stands for "1.05.07", so "1.05.08" (10508) is the first to take the second path.
    if (m == L"VX-K3100P2")
        return {"MTK7d.EPO", firmware <= 10507 ? epo : epo2, false};
    if (m == L"VX-5200RR" || m == L"VX-5200P")
        return {"mgaoffline.ubx", "public/AGPS/UBX/mgaoffline.ubx", false};
    // The empty file name is the sign by which downloadAgpsForDevice turns to updateSerial.
    return {std::string(), std::string(), true};
}

bool agpsDataFresh(const std::string& answer)
{
    zqJsonReader_C reader;
    std::unique_ptr<zqJsonValue_C> root(reader.parseTextA(answer.data(), answer.size()));
    // Parse errors are checked before the root is used, and a root that is not an object counts as
    // not fresh.
    if (reader.errorCount() != 0 || !root->getObject())
        return false;
    // A missing member reads as 0.
    const zqJsonValue_C* alive = root->memberA("b7dEpoAlive");
    return alive && alive->getInt64(0) != 0;
}

bool fetchAgpsInto(const AgpsDownloadServices_S& services, const std::string& source, const std::string& target,
                   bool cacheDefeat)
{
    if (!services.fetch)
        return false;
    std::string url = services.storageBase + source;
    // The changing time in the address keeps a cache on the way from answering with an older copy.
    if (cacheDefeat && services.now)
        url += "?rand=" + std::to_string(services.now());
    // The process id keeps two running programs off each other's partial file. Being beside the
    // target, the file can be renamed within one file system, which replaces the old target in one
    // step.
    const std::string part = target + ".part" + std::to_string(::getpid());
    std::error_code ignored;
    // services.fetch needs a path that does not exist yet, so a leftover of the same name goes
    // first.
    std::filesystem::remove(part, ignored);
    if (!services.fetch(url, part))
    {
        std::filesystem::remove(part, ignored);
        return false;
    }
    std::error_code error;
    std::filesystem::rename(part, target, error);
    if (error)
        std::filesystem::remove(part, ignored);
    return !error;
}

void downloadAgpsForDevice(const CString& firmware, const CString& model, const CString& dest,
                           const AgpsDownloadServices_S& services)
{
    std::string answer;
    // A missing query, a failed request and an unreadable answer all count as not fresh.
    const bool fresh = services.queryStatus && services.queryStatus(answer) && agpsDataFresh(answer);

    const std::string folder = plat::wideToUtf8(dest.str());
    const std::string epo = folder + "MTK7d.EPO";
    const std::string ubx = folder + "mgaoffline.ubx";
    const AgpsDownload_S pick = agpsDownloadFor(model, firmwareVersionNumber(firmware));
    // Models with onlyWhenFresh wait for a good status answer; the others fetch even when the
    // query failed.
    const bool fetching = !pick.fileName.empty() && (fresh || !pick.onlyWhenFresh);
    // For a model without a file this names the UBX file, which does no harm as fetching is then
    // false and the target is not used.
    const std::string target = pick.fileName == "MTK7d.EPO" ? epo : ubx;
    // Stale data must not reach the device; the file being fetched is replaced only by a
    // complete new one.
    // Without a drive (a serial logger) no file of the program's working folder is touched.
    if (dest.IsEmpty())
    {
        if (pick.fileName.empty() && fresh && services.updateSerial)
            services.updateSerial();
        return;
    }
    std::error_code ignored;
    for (const std::string& old : {epo, ubx})
    {
        // When nothing is fetched both files go. A VX-K3100 without fresh data therefore ends with
        // neither, while a VX-5200P loses only the EPO file before its fetch.
        if (!fetching || old != target)
            std::filesystem::remove(old, ignored);
    }
    // The result is not passed on: after a failed fetch the earlier target file is still in place.
    if (fetching)
        fetchAgpsInto(services, pick.source, target, true);
    else if (pick.fileName.empty() && fresh && services.updateSerial)
        services.updateSerial();
}

// The settings are read once, here, and the functions hold their own copies, so a later change of
// a setting needs a new set of services.
AgpsDownloadServices_S webAgpsServices()
{
    AgpsDownloadServices_S services;
    const std::wstring api = CRegistrySetting::g_GetWebServiceUrl().str();
    services.queryStatus = [api](std::string& answer) {
        if (api.empty())
            return false;
        CPostMethod post(api + L"/API/EpoStatus.php", 30);
        int code = 0;
        // Only a completed request with status 200 fills the answer; an error page never reaches
        // the JSON reader.
        if (CHttpClient().executeMethod(post, &code) != 0 || code != 200)
            return false;
        answer = post.responseBytes();
        return true;
    };
    const std::string caFile = plat::wideToUtf8(CRegistrySetting::g_GetWebCaFile().str());
    services.fetch = [caFile](const std::string& url, const std::string& localPath) {
        return fetchAgpsFile(url, std::string(), std::string(), caFile, localPath);
    };
    services.now = [] { return static_cast<int64_t>(std::time(nullptr)); };
    std::string storage = plat::wideToUtf8(CRegistrySetting::g_GetWebStorageUrl().str());
    // The source paths start without a slash, so the base must end with one; an empty base stays
    // empty.
    if (!storage.empty() && storage.back() != '/')
        storage += '/';
    services.storageBase = storage;
    return services;
}
