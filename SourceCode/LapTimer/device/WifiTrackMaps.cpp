/*
 * Finds out which official track maps the logger needs by unpacking the package and comparing its
 * update list with the device's. partialUpdateList empties the unpacking folder through
 * clearPackageFolder, unzips, reads both lists and passes the changed tags through
 * CWifiPageRules::isSafeTrackTag. The device's list must already lie in the work folder, and a
 * finished comparison deletes it, so the next one needs a newly fetched list.
 */
#include "WifiTrackMaps.h"

#include "DebugLog.h"
#include "StorePath.h"
#include "UpdateListCsv.h"
#include "WifiPageRules.h"
#include "hxlZipFolder.h"

#include "Platform/Utf.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
const wchar_t kWhere[] = L"[CDlgWiFiTrack::getPartialUpdateList]";

void logLine(const wchar_t* text)
{
    writeDebugLog(CString(kWhere) + L" " + text + L"\n");
}
} // namespace

void CWifiTrackMaps::clearPackageFolder(const CString& workFolder)
{
    if (workFolder.IsEmpty())
        return;
    const fs::path folder = fs::path(plat::wideToUtf8(joinPath(workFolder, L"DevAutoMap").str()));
    // Failures land in this variable instead of being thrown; a folder that does not exist ends
    // the loop at once.
    std::error_code error;
    // Links are removed, never followed.
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
    {
        // A link to a folder also answers true to is_directory, so the second test is what gets
        // the link itself removed. Real folders are left alone here because the walk still has to
        // enter them.
        if (!it->is_directory(error) || it->is_symlink(error))
            fs::remove(it->path(), error);
    }
    // The walk removed files and links but left the directory tree, which goes here.
    fs::remove_all(folder / "TrackMap", error);
}

bool CWifiTrackMaps::partialUpdateList(const CString& workFolder, std::vector<CString>& tags)
{
    tags.clear();
    if (workFolder.IsEmpty())
        return false;
    const CString packageFolder = joinPath(workFolder, L"DevAutoMap");
    std::error_code error;
    // Files of an earlier unpacking must go first: if the new package brought no UpdateList.csv,
    // the old one would be read in its place.
    if (fs::exists(plat::wideToUtf8(packageFolder.str()), error))
        clearPackageFolder(workFolder);
    else
        fs::create_directories(plat::wideToUtf8(packageFolder.str()), error);
    // An entry that would leave the folder is refused by the unpacking; the rest still comes.
    unzipToFolder(packageFolder, joinPath(workFolder, L"TrackMap.zip"));

    CUpdateListCsv package;
    // The package's list is read before the device's, so a failure here returns with the device's
    // file still in place.
    switch (package.read(joinPath(packageFolder, L"TrackMap/UpdateList.csv")))
    {
    case CUpdateListCsv::ReadResult::Missing:
        logLine(L"remote UpdateList.csv doesn't exist ... [err]");
        return false;
    case CUpdateListCsv::ReadResult::Unreadable:
        logLine(L"open remote UpdateList.csv ... [fail]");
        return false;
    case CUpdateListCsv::ReadResult::Read:
        break;
    }
    const CString devicePath = joinPath(workFolder, L"UpdateList.csv");
    const std::string deviceFile = plat::wideToUtf8(devicePath.str());
    CUpdateListCsv device;
    switch (device.read(devicePath))
    {
    case CUpdateListCsv::ReadResult::Missing:
        logLine(L"local UpdateList.csv doesn't exist ... [err]");
        return false;
    case CUpdateListCsv::ReadResult::Unreadable:
        logLine(L"open local UpdateList.csv ... [fail]");
        // Removed here too, so that the next comparison cannot meet the same unreadable file.
        std::remove(deviceFile.c_str());
        return false;
    case CUpdateListCsv::ReadResult::Read:
        break;
    }
    for (const std::wstring& tag : CUpdateListCsv::changedTracks(package, device))
    {
        // The tag becomes part of a path on the device. A refused one is skipped alone, and the
        // others are still sent.
        if (CWifiPageRules::isSafeTrackTag(CString(tag)))
            tags.emplace_back(tag);
        else
            logLine((L"track tag \"" + tag + L"\" ... [err]").c_str());
    }
    std::remove(deviceFile.c_str());
    // An empty tag list is a success as well: there is nothing to send, unlike the false for a
    // list that could not be read.
    return true;
}
