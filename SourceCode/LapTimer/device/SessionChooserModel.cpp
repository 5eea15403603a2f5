/*
 * Builds the choosers' rows from three sources: run files on a lap timer, the summary files of an
 * unpacked package, and the name and path lists of a download. For a device, the race type selects
 * the folder, its run files are sorted, and each name becomes a numbered label. A chosen log is
 * then copied under a plain number into a folder such as the one readLogFolder gives. File system
 * calls report through error codes instead of exceptions, so an unreadable folder gives a short or
 * empty list.
 */
#include "SessionChooserModel.h"

#include "DeviceFileLookup.h"
#include "RegistrySetting.h"
#include "RemovableDrives.h"
#include "SessPackageFormat.h"
#include "WriteFailure.h"

#include "Platform/Utf.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
std::string narrow(const CString& text)
{
    return plat::wideToUtf8(text.str());
}

// Rows count from 0 but their labels from 1.
CString numbered(size_t i, const CString& text)
{
    CString label;
    label.Format(L" [%d] %s", static_cast<int>(i + 1), text);
    return label;
}

// The seconds must already be shifted to local time: gmtime_r adds no zone, so the machine's own
// zone is not applied on top.
CString timeText(long long localSeconds)
{
    const std::time_t t = static_cast<std::time_t>(localSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    wchar_t buffer[32] = {};
    std::wcsftime(buffer, 32, L"%Y/%m/%d %H:%M:%S", &tm);
    return CString(buffer);
}
} // namespace

CString deviceRunLabel(const CString& baseName)
{
    const std::wstring& base = baseName.str();
    // wcstol reads the leading digits and gives 0 when there are none, so a name such as "TEST" is
    // returned unchanged.
    if (std::wcstol(base.c_str(), nullptr, 10) < 1)
        return baseName;
    // substr throws when its start lies past the end, so a short name gives empty parts here: "7"
    // becomes "207-- Run".
    auto part = [&base](size_t at, size_t n) { return at < base.size() ? base.substr(at, n) : std::wstring(); };
    return CString(L"20" + part(0, 2) + L"-" + part(2, 2) + L"-" + part(4, 2) + L" Run" + part(6, std::wstring::npos));
}

CString deviceTypeFolder(const CString& sessionFolder, int type, int deviceType)
{
    const wchar_t* name = nullptr;
    // Tested before the race type, because this device keeps all its logs in one folder whatever
    // the type.
    if (deviceType == 3)
        name = L"GPSLOG";
    else if (type >= 0 && type <= 3)
        name = L"CIRCUIT";
    else if (type == 4)
        name = L"DRAG";
    else if (type == 5)
        name = L"GPSLOG";
    else if (type == 6)
        name = L"RALLY";
    if (!name)
        return CString();
    const CString found = findDeviceFile(sessionFolder, name);
    // The slash is added only to a folder that was found; a bare "/" would make the caller list
    // the root of the file system.
    return found.IsEmpty() ? CString() : found + L"/";
}

std::vector<CString> listDeviceRunFiles(const CString& folder)
{
    std::vector<CString> files;
    if (folder.IsEmpty())
        return files;
    std::error_code ec;
    // An error while stepping ends the loop and keeps the files found so far.
    for (fs::directory_iterator it(narrow(folder), ec), end; !ec && it != end; it.increment(ec))
    {
        std::error_code typeEc;
        if (!it->is_regular_file(typeEc))
            continue;
        const std::wstring name = plat::utf8ToWide(it->path().filename().string());
        if (hasExtensionNoCase(CString(name), L".BIN"))
            files.push_back(CString(plat::utf8ToWide(it->path().string())));
    }
    // With names that begin with year, month and day this puts the newest run first: 23051202.BIN
    // comes before 23051201.BIN.
    std::sort(files.begin(), files.end(), [](const CString& a, const CString& b) { return a.str() > b.str(); });
    return files;
}

std::vector<ChooserRow_S> listDeviceSessions(const CString& sessionFolder, int type, int deviceType,
                                             const CString& defaultRacer)
{
    std::vector<ChooserRow_S> rows;
    const std::vector<CString> files = listDeviceRunFiles(deviceTypeFolder(sessionFolder, type, deviceType));
    for (size_t i = 0; i < files.size(); ++i)
    {
        const std::wstring path = files[i].str();
        const std::wstring name = path.substr(path.find_last_of(L'/') + 1);
        ChooserRow_S row;
        // The last four characters are the ".BIN" that listDeviceRunFiles has checked, in whatever
        // case. As the first file, 23051201.BIN is labelled " [1] 2023-05-12 Run01".
        row.label = numbered(i, deviceRunLabel(CString(name.substr(0, name.size() - 4))));
        row.racer = defaultRacer;
        row.source = files[i];
        rows.push_back(row);
    }
    return rows;
}

std::vector<ChooserRow_S> listDownloadedFiles(const std::vector<CString>* names, const std::vector<CString>* paths,
                                              const CString& defaultRacer)
{
    std::vector<ChooserRow_S> rows;
    if (!names || !paths)
        return rows;
    for (size_t i = 0; i < names->size(); ++i)
    {
        ChooserRow_S row;
        row.label = numbered(i, (*names)[i]);
        row.racer = defaultRacer;
        // A name without a matching path still gets its row, with an empty source.
        row.source = i < paths->size() ? (*paths)[i] : CString();
        rows.push_back(row);
    }
    return rows;
}

// Reads each summary as lines in which a key is followed by its value. A known key also steps over
// its value, so that a driver called "desc" is not taken for a key; an unknown key advances by one
// line, and its value is then compared with the keys as well.
std::vector<ChooserRow_S> listPackageSessions(const CString& folder, int type,
                                              const std::function<CString(int)>& trackName)
{
    std::vector<ChooserRow_S> rows;
    // Values a summary does not give keep those of the summary before.
    CString track;
    CString runName;
    CString roadbook;
    long long timezone = 0;
    long long startTime = 0;
    for (int n = 0;; ++n)
    {
        CString path;
        path.Format(L"%ssummary_%d.txt", folder, n);
        std::vector<CString> lines;
        if (!readTextLines(path, lines))
            break;
        ChooserRow_S row;
        // Every row has a racer and a note, also when its summary lacks the key.
        row.racer = L"--";
        for (size_t i = 0; i < lines.size(); ++i)
        {
            const std::wstring& key = lines[i].str();
            if (key == L"desc")
            {
                // The note runs to the end of the file, so keys after "desc" are not read.
                for (size_t j = i + 1; j < lines.size(); ++j)
                    row.note += lines[j] + L"\r\n";
                break;
            }
            // A key on the last line has no value. The test stands after "desc", which needs none.
            if (i + 1 >= lines.size())
                break;
            const CString& value = lines[i + 1];
            if (key == L"driver")
            {
                row.racer = value.IsEmpty() ? CString(L"--") : value;
                ++i;
            }
            else if (key == L"mapId" && type != 4)
            {
                // For the lines mapId, 0, sName, Home the track becomes "Home" and i ends on that
                // line. Taking sName here keeps the track's name out of runName. An id below 1
                // without sName leaves the track as it was.
                const int mapId = parsePackageInt(value);
                ++i;
                if (mapId >= 1)
                {
                    track = trackName ? trackName(mapId) : CString();
                }
                else if (i + 1 < lines.size() && lines[i + 1].str() == L"sName")
                {
                    // A user track: the name follows.
                    track = i + 2 < lines.size() ? lines[i + 2] : CString();
                    i += 2;
                }
            }
            else if (key == L"sName")
            {
                runName = value.str() == L"Christmas Tree" ? CString(L"0-1/4 mile") : value;
                ++i;
            }
            else if (key == L"timezone")
            {
                timezone = parsePackageInt(value);
                ++i;
            }
            else if (key == L"startTime")
            {
                startTime = parsePackageInt(value);
                ++i;
            }
            else if (key == L"roadbook_name")
            {
                roadbook = value;
                ++i;
            }
        }
        // The start is in seconds and the zone in minutes: a start of 0 with zone 60 shows
        // 1970/01/01 01:00:00.
        const CString time = timeText(startTime + 60 * timezone);
        switch (type)
        {
        case 0:
        case 1:
        case 2:
        case 3:
            row.label = time + L" - " + track;
            break;
        case 4:
            row.label = time + L" - " + runName;
            break;
        case 6:
            row.label = time + L" - " + roadbook;
            break;
        default:
            row.label = time;
            break;
        }
        rows.push_back(row);
    }
    return rows;
}

int readPackageRaceType(const CString& folder)
{
    std::vector<CString> lines;
    if (!readTextLines(folder + L"summary_0.txt", lines))
        return 0;
    // The bound leaves out the last line, which could have no value after it.
    for (size_t i = 0; i + 1 < lines.size(); ++i)
    {
        if (lines[i].str() == L"raceType")
            return parsePackageInt(lines[i + 1]);
    }
    return 0;
}

// The swap is its own inverse, so the same call also leads back: 0 gives 2, and 2 gives 0.
int chooserRaceType(int type)
{
    if (type == 0)
        return 2;
    if (type == 2)
        return 0;
    return type;
}

CString readLogFolder()
{
    CString folder = CRegistrySetting::g_GetWorkspaceLocation();
    if (folder.IsEmpty())
        return CString();
    // The folder is known not to be empty here, which makes the index of its last character valid.
    if (folder[folder.GetLength() - 1] != L'/')
        folder += L"/";
    folder += L"readlog/";
    std::error_code ec;
    // A failure is not reported here: the path is returned all the same, and copyChosenLog finds
    // the cause when its copy fails.
    fs::create_directories(narrow(folder), ec);
    return folder;
}

bool copyChosenLog(const CString& source, const CString& destination, int k, CString& entry, int* err)
{
    // The run's header beside it, whatever the case of either name: the set-ups find the
    // device's track through it.
    const CString header = hasExtensionNoCase(source, L".BIN") ? companionDeviceFile(source, L".DAT") : CString();
    CString dat;
    // The number is joined straight to the destination, which must therefore end in '/':
    // "/w/readlog/" with k = 2 gives "/w/readlog/2.DAT".
    dat.Format(L"%s%d.DAT", destination, k);
    entry.Format(L"%s%d.BIN", destination, k);
    std::error_code ec;
    if (!header.IsEmpty())
        fs::copy_file(narrow(header), narrow(dat), fs::copy_options::overwrite_existing, ec);
    // A header that could not be copied does not fail the call, so its error must not be mistaken
    // for the log's.
    ec.clear();
    const bool copied =
        fs::copy_file(narrow(source), narrow(entry), fs::copy_options::overwrite_existing, ec) && !ec;
    // A copy cut short names no cause of its own (or only EIO): the folder's state does, a full
    // disk or a folder that cannot be written.
    if (err)
        *err = copied ? 0 : fileWriteCause(entry, ec.value());
    // A folder that could not be made is the cause, not the missing file it then leads to.
    std::error_code made;
    if (!copied && err && !fs::is_directory(narrow(destination), made))
    {
        // Tried again just to learn the reason. The copy is not repeated, so the result stays
        // false even if the folder can now be made.
        fs::create_directories(narrow(destination), made);
        if (made)
            *err = made.value();
    }
    return copied;
}
