/*
 * Unpacks a track-map package into the working copy and brings the device's track-map folder up to
 * date from it. installDevTrackMaps checks the package's list first and then picks a route:
 * installByComparison when the device has a list of its own, installByFullCopy when it has none.
 * Both fill one result structure, and its outcome tells the caller how far the run came.
 * CInstallReport sends progress to whichever display the caller supplied. The check flow
 * afterwards passes the same result and environment to reportCheckInstall, which turns them into a
 * box or an opened document.
 */
#include "DevTrackMapInstall.h"

#include "DebugLog.h"
#include "DeviceUpdateSupport.h"
#include "GuiServices.h"
#include "RemovableDrives.h"
#include "UpdateListCsv.h"
#include "hxlZipFolder.h"
#include "zqUnzip.h"

#include "Platform/CodePage.h"
#include "Platform/FormatW.h"
#include "Platform/Utf.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <sys/statvfs.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace fs = std::filesystem;

namespace
{
// Copied in this order after the tracks. UpdateList.csv must stay last: the next comparison reads
// it, so it may not announce tracks that a stopped run did not deliver.
const wchar_t* const kFixedFiles[] = {L"table.tbl", L"Release.txt", L"UpdateList.csv"};

// File system paths are UTF-8 here, while the rest of the code passes wide strings; wideOf is the
// way back.
fs::path pathOf(const std::wstring& wide)
{
    return fs::path(plat::wideToUtf8(wide));
}

std::wstring wideOf(const fs::path& path)
{
    return plat::utf8ToWide(path.string());
}

void log(const wchar_t* line)
{
    writeDebugLog(line);
}

// The names of one folder, found without regard to case as the devices write them.
class CFolderIndex
{
public:
    // Reads the folder once. A folder that can't be opened gives an empty index, and files added
    // or removed later are not noticed.
    explicit CFolderIndex(const fs::path& folder) : m_folder(folder)
    {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        {
            const std::wstring name = wideOf(it->path().filename());
            // When two names differ only in case, emplace keeps the first one met; the exact set
            // still knows both.
            m_mapNames.emplace(fold(name), name);
            m_exactNames.insert(name);
        }
    }

    // The entry's path when it exists, spelt exactly or else in another case; empty when none.
    fs::path find(const std::wstring& name) const
    {
        // The exact spelling wins, so with both "A.bin" and "a.bin" present each name finds its
        // own file.
        if (m_exactNames.count(name))
            return m_folder / pathOf(name);
        const auto found = m_mapNames.find(fold(name));
        return found == m_mapNames.end() ? fs::path() : m_folder / pathOf(found->second);
    }

private:
    static std::wstring fold(std::wstring name)
    {
        for (wchar_t& c : name)
            c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
        return name;
    }

    fs::path m_folder;
    std::unordered_map<std::wstring, std::wstring> m_mapNames;
    std::unordered_set<std::wstring> m_exactNames;
};

// Entries of a folder in ascending ordinal order of their names.
std::vector<fs::path> sortedEntries(const fs::path& folder)
{
    std::vector<fs::path> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    // The directory iterator promises no order; sorting makes deletion and copying run in the same
    // order each time.
    std::sort(entries.begin(), entries.end(),
              [](const fs::path& a, const fs::path& b) { return wideOf(a.filename()) < wideOf(b.filename()); });
    return entries;
}

// What stays on the device must be on its storage before the user is told to unplug it.
void syncDevice(const fs::path& folder)
{
    syncDrive(wideOf(folder));
}

// Deletes the device's file (in whatever case it is spelt) and copies the package's in its
// place; false when the package's file did not reach the device (a package without the file
// is no failure).
bool replaceFile(const CFolderIndex& device, const fs::path& deviceFolder, const CFolderIndex& package,
                 const std::wstring& name)
{
    std::error_code ec;
    // The old file goes first because the device may spell it differently: copying "A.bin" beside
    // an existing "a.bin" could leave two files for one track. A failed delete is not reported
    // here; the copy decides the result.
    const fs::path old = device.find(name);
    if (!old.empty())
        fs::remove(old, ec);
    // With no source the device's old file is already gone and nothing takes its place.
    const fs::path source = package.find(name);
    if (source.empty())
        return true;
    ec.clear();
    return fs::copy_file(source, deviceFolder / pathOf(name), fs::copy_options::overwrite_existing, ec) && !ec;
}

// A file that did not reach the device ends the install there; what is on it is flushed.
void copyFailed(const fs::path& deviceFolder, TrackMapInstallResult_S& result)
{
    log(L"[CMainFrame][updateTracksIntoDevice] copy file ... [fail]\n");
    syncDevice(deviceFolder);
    result.outcome = kInstallCopyFailed;
}

// Progress of one installation for either caller. The window methods do nothing outside the check
// flow or without a window, and menu does nothing inside it, so the install routes can call all of
// them without asking who is listening.
class CInstallReport
{
public:
    explicit CInstallReport(const TrackMapInstallEnv_S& env) : m_env(env) {}

    bool check() const { return m_env.checkFlow; }

    // Starts a new pass from position 0. A full copy calls it twice, once for deleting and once
    // for copying, each with its own maximum.
    void windowStep(int maximum)
    {
        if (!check() || !m_env.window)
            return;
        m_env.window->setMessage(updateText(884));
        m_env.window->setRange(maximum);
        m_nPosition = 0;
        m_env.window->setPosition(0);
        pause(500);
    }

    void windowAdvance(bool withPause)
    {
        if (!check() || !m_env.window)
            return;
        m_env.window->setPosition(++m_nPosition);
        if (withPause)
            pause(500);
    }

    void menu(int position, const CString& line)
    {
        if (!check() && m_env.shared)
            m_env.shared->setProgress(position, line);
    }

private:
    // Callers must have checked the window, since it is used here without a test. Pauses draw on
    // one budget for the whole installation: at 500 ms each, 10000 ms covers 20 of them, so a
    // comparison waits at the start and after the first 19 tracks, then runs on without waiting.
    void pause(int ms)
    {
        if (!m_env.wait || !m_env.window->isShown())
            return;
        const int allowed = std::min(ms, kInstallPauseBudgetMs - m_nPaused);
        if (allowed <= 0)
            return;
        m_nPaused += allowed;
        m_env.wait(allowed);
    }

    // Held by reference, so the environment must outlive the report.
    const TrackMapInstallEnv_S& m_env;
    int m_nPosition = 0;
    int m_nPaused = 0;
};

void writeUpdateTrackList(const fs::path& path, const std::vector<std::wstring>& names)
{
    const std::string bytes = formatUpdateTrackList(names);
    // Binary mode writes the "\r\n" and the code page bytes exactly as formatted.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the test, so an error in the final flush counts too. A partly written list is
    // removed rather than shown to the user as the details; its loss does not stop the
    // installation.
    out.close();
    if (!out)
    {
        log(L"[updateDevTrackMaps] write UpdateTrackList.txt ... [fail]\n");
        std::error_code ec;
        fs::remove(path, ec);
    }
}

// Replaces the .bin and .map of each track that the package's list has newer than the device's,
// then the fixed files. The first file that can't be copied ends the run.
void installByComparison(const TrackMapInstallEnv_S& env, CInstallReport& report, const CUpdateListCsv& packageList,
                         const fs::path& deviceFolder, const fs::path& deviceList,
                         TrackMapInstallResult_S& result)
{
    CUpdateListCsv deviceTable;
    // Nothing on the device has been changed at this point.
    if (deviceTable.read(CString(wideOf(deviceList))) != CUpdateListCsv::ReadResult::Read)
    {
        log(L"[CMainFrame][updateTracksIntoDevice] open local update list ... [fail]\n");
        result.outcome = kInstallDeviceListUnreadable;
        return;
    }
    for (const std::wstring& name : CUpdateListCsv::changedTracks(packageList, deviceTable))
    {
        // Names become part of a path on the device, so one that could lead elsewhere is dropped
        // and not counted. An empty name passes: it counts as a track, but the loop below touches
        // no file for it.
        if (!name.empty() && !isPlainTrackName(name))
        {
            log((L"[updateTracksIntoDevice] track name [" + name + L"] is no file name ... [skip]\n").c_str());
            continue;
        }
        result.changed.push_back(name);
    }
    const int n = static_cast<int>(result.changed.size());
    result.count = n;
    // Written for the check flow, whose closing box links to this file; the menu shows the count
    // alone.
    if (report.check())
        writeUpdateTrackList(deviceFolder / "UpdateTrackList.txt", result.changed);
    report.windowStep(n);

    // Both indexes are taken once, before the loop. If a name comes twice, the second copy simply
    // overwrites the first.
    const CFolderIndex device(deviceFolder);
    const CFolderIndex package(pathOf(env.workFolder) / "TrackMap");
    const CString copyText = updateText(821);
    for (int i = 1; i <= n; ++i)
    {
        const std::wstring& name = result.changed[static_cast<size_t>(i - 1)];
        // A track that did not reach the device ends the install as failed, before the device's
        // list is replaced: the next comparison still finds the track out of date.
        if (!name.empty() && (!replaceFile(device, deviceFolder, package, name + L".bin") ||
                              !replaceFile(device, deviceFolder, package, name + L".map")))
        {
            copyFailed(deviceFolder, result);
            return;
        }
        // Whole percent, rounded down: with three tracks the bar shows 33, 66 and 100. With none
        // the loop is skipped, so there is no division by zero.
        report.menu(100 * i / n, CString(plat::formatWide(L"%s ... (%d / %d)", copyText, i, n)));
        report.windowAdvance(true);
    }
    for (const wchar_t* fixed : kFixedFiles)
    {
        if (!replaceFile(device, deviceFolder, package, fixed))
        {
            copyFailed(deviceFolder, result);
            return;
        }
    }
    syncDevice(deviceFolder);
    result.outcome = kInstallDone;
}

// Room for the package once the device's maps are gone, and every package file readable: a full
// copy that would stop half way must not start deleting.
bool fullCopyCanFinish(const std::vector<fs::path>& deviceEntries, const std::vector<fs::path>& packageEntries,
                       const fs::path& deviceFolder)
{
    uintmax_t needed = 0;
    for (const fs::path& entry : packageEntries)
    {
        std::error_code ec;
        // A subfolder in the package also refuses the full copy, as only regular files are copied.
        if (!fs::is_regular_file(entry, ec) || ::access(entry.c_str(), R_OK) != 0)
            return false;
        needed += fs::file_size(entry, ec);
    }
    uintmax_t freed = 0;
    for (const fs::path& entry : deviceEntries)
    {
        // Subfolders on the device add nothing here, because the full copy does not delete them.
        std::error_code ec;
        if (fs::is_regular_file(entry, ec))
            freed += fs::file_size(entry, ec);
    }
    struct statvfs info;
    if (::statvfs(deviceFolder.c_str(), &info) != 0)
        return false;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. The cast comes
    // before the multiplication so a large drive can't overflow a narrower type.
    const uintmax_t available = static_cast<uintmax_t>(info.f_bavail) * info.f_frsize;
    // With 10 MB free, 60 MB of old files and a package of 65 MB this passes: 70 covers 65, though
    // the package would not fit beside the old files.
    return available + freed >= needed;
}

// Empties the device's folder and copies every package file into it. Both folders are listed and
// checked before the first deletion, because after that the device has no complete set until the
// copying ends.
void installByFullCopy(const TrackMapInstallEnv_S& env, CInstallReport& report, const fs::path& deviceFolder,
                       TrackMapInstallResult_S& result)
{
    // Set before anything can fail, so the result names the route on failures too.
    result.fullCopy = true;
    const std::vector<fs::path> deviceEntries = sortedEntries(deviceFolder);
    const std::vector<fs::path> packageEntries = sortedEntries(pathOf(env.workFolder) / "TrackMap");
    // Refused with the device untouched, yet reported with the same outcome as a copy that broke
    // off.
    if (!fullCopyCanFinish(deviceEntries, packageEntries, deviceFolder))
    {
        log(L"[CMainFrame][updateTracksIntoDevice] copy file ... [fail]\n");
        result.outcome = kInstallCopyFailed;
        return;
    }
    const int d = static_cast<int>(deviceEntries.size());
    report.windowStep(d);
    const CString deleteText = updateText(599);
    for (int i = 1; i <= d; ++i)
    {
        const fs::path& entry = deviceEntries[static_cast<size_t>(i - 1)];
        // fs::remove would delete an empty folder, so folders are tested first. symlink_status
        // looks at a link itself, which means a link to a folder is removed as a link.
        std::error_code ec;
        // A subfolder is never deleted: it is not the installer's to judge what is in it.
        if (fs::is_directory(fs::symlink_status(entry, ec)) || !fs::remove(entry, ec))
        {
            log(L"[CMainFrame][updateTracksIntoDevice] delete file ... [fail]\n");
            syncDevice(deviceFolder);
            result.outcome = kInstallDeleteFailed;
            return;
        }
        report.menu(100 * i / d, CString(plat::formatWide(L"%s ... (%d%%)", deleteText, 100 * i / d)));
        report.windowAdvance(false);
    }
    const int m = static_cast<int>(packageEntries.size());
    report.windowStep(m);
    const CString copyText = updateText(821);
    for (int i = 1; i <= m; ++i)
    {
        const fs::path& entry = packageEntries[static_cast<size_t>(i - 1)];
        std::error_code ec;
        if (!fs::copy_file(entry, deviceFolder / entry.filename(), fs::copy_options::overwrite_existing, ec))
        {
            copyFailed(deviceFolder, result);
            return;
        }
        report.menu(100 * i / m, CString(plat::formatWide(L"%s ... (%d%%)", copyText, 100 * i / m)));
        report.windowAdvance(false);
    }
    syncDevice(deviceFolder);
    // Each track has two files, .bin and .map, and the three fixed files are not tracks: 43 files
    // make 20 tracks.
    result.count = (m - 3) / 2;
    result.outcome = kInstallDone;
}
} // namespace

bool isPlainTrackName(const std::wstring& name)
{
    // A zero character is refused as well, because the file system would end the path there and
    // use a shorter name than the one checked.
    return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"/\\") == std::wstring::npos &&
           name.find(L'\0') == std::wstring::npos;
}

std::string formatUpdateTrackList(const std::vector<std::wstring>& names)
{
    std::string out;
    const size_t n = names.size();
    for (size_t i = 1; i <= n; ++i)
    {
        std::string name;
        // Characters missing from the code page become '?'. The padding below counts bytes after
        // this conversion, so a two-byte character uses two of the eight places; longer names are
        // not cut.
        codepage::fromWide(names[i - 1], codepage::ansi, '?', name);
        if (name.size() < 8)
            name.append(8 - name.size(), ' ');
        out += name;
        // Seven names give five on the first line, ended by a comma and "\r\n", then two on the
        // second with one comma between them and none after the last.
        if (i % 5 == 0)
            out += ",\r\n";
        else if (i < n)
            out += ",";
    }
    return out;
}

// Each outcome is recorded in the result instead of returning early, so the shared progress bar is
// hidden again whatever happens.
TrackMapInstallResult_S installDevTrackMaps(const TrackMapInstallEnv_S& env)
{
    TrackMapInstallResult_S result;
    CInstallReport report(env);
    if (!report.check() && env.shared)
    {
        env.shared->showProgress();
        env.shared->setProgress(0, updateText(884));
    }
    const fs::path work = pathOf(env.workFolder);
    std::error_code ec;
    fs::create_directories(work, ec);
    const fs::path packageListPath = work / "TrackMap" / "UpdateList.csv";
    DWORD unzipped = ZR_OK;
    if (env.unpack)
    {
        // Gone first, so a list after unpacking proves the package brought one.
        fs::remove(packageListPath, ec);
        unzipped = unzipToFolder(CString(env.workFolder), CString(env.zipPath));
    }
    CUpdateListCsv packageList;
    // After an unsafe package the list is not read at all; Missing merely fills the variable, as
    // the first branch below handles this case.
    const CUpdateListCsv::ReadResult read =
        unzipped == ZR_UNSAFE ? CUpdateListCsv::ReadResult::Missing : packageList.read(CString(wideOf(packageListPath)));
    if (unzipped == ZR_UNSAFE)
    {
        log(L"[updateTracksIntoDevice] the package has entries outside its folder ... [refused]\n");
        result.outcome = kInstallRefused;
    }
    else if (read == CUpdateListCsv::ReadResult::Missing)
    {
        log(L"[CMainFrame][updateTracksIntoDevice] remote update list not exist ... [weird]\n");
        result.outcome = kInstallNoPackageList;
    }
    else if (read == CUpdateListCsv::ReadResult::Unreadable)
    {
        log(L"[CMainFrame][updateTracksIntoDevice] open remote update list ... [fail]\n");
        result.outcome = kInstallPackageListUnreadable;
    }
    else
    {
        const CString root(env.deviceRoot);
        CString folder = findDeviceFile(root, L"C_BEACON/TRACKMAP");
        if (folder.IsEmpty())
        {
            // A new folder has no list, so a full copy follows. If it could not be created, the
            // free-space query on it fails and the run ends as kInstallCopyFailed before any
            // copying.
            folder = deviceFileForWrite(root, L"C_BEACON/TRACKMAP");
            fs::create_directory(pathOf(folder.str()), ec);
        }
        const fs::path deviceFolder = pathOf(folder.str());
        const CString deviceList = findDeviceFile(folder, L"UpdateList.csv");
        // The presence of the device's own list decides the route; an unreadable one still means
        // comparison, which then reports it.
        if (!deviceList.IsEmpty())
            installByComparison(env, report, packageList, deviceFolder, pathOf(deviceList.str()), result);
        else
            installByFullCopy(env, report, deviceFolder, result);
    }
    if (!report.check() && env.shared)
        env.shared->hideProgress();
    return result;
}

void reportCheckInstall(const TrackMapInstallResult_S& result, const TrackMapInstallEnv_S& env)
{
    switch (result.outcome)
    {
    case kInstallDone:
        if (result.fullCopy)
        {
            // The document lies in the working copy beside the TrackMap folder, so it is opened
            // from there and is not copied to the device.
            guiServices().openFile(CString(wideOf(pathOf(env.workFolder) / "3100PNewTracks.pdf")));
        }
        else if (env.question)
        {
            // Looked up on the device after the installation. If writing the list failed the path
            // is empty, and the box appears without its link.
            const CString trackList =
                findDeviceFile(CString(env.deviceRoot), L"C_BEACON/TRACKMAP/UpdateTrackList.txt");
            if (env.window)
                env.window->showWindow(false);
            env.question->confirmWithDetails(
                CString(plat::formatWide(plat::runtimeFormat(updateText(908).GetString()), result.count)), trackList);
            // Shown again because the update check still has its last step to display.
            if (env.window)
                env.window->showWindow(true);
        }
        break;
    case kInstallDeleteFailed:
    case kInstallCopyFailed:
        // Stays hidden afterwards: updateDevTrackMaps returns on a failure without another
        // progress step.
        if (env.window)
            env.window->showWindow(false);
        if (env.question)
            env.question->confirm(updateText(906));
        break;
    default:
        // No list, an unreadable one or a refused package: nothing reached the device.
        guiServices().messageBox(updateText(876), kGuiMessageInformation);
        break;
    }
}
