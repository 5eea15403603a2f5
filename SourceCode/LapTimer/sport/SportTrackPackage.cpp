/*
 * Packs tracks into a zip archive and turns such an archive, or an unpacked folder, back into
 * tracks. Export copies each track's folder to a temporary one and adds user.txt, which holds
 * three lines per track: folder, owner name, device name. Import of an archive unpacks it, creates
 * the users that are missing, and then hands over to the folder import, which copies each
 * subfolder into the projects folder under a free name, opens it and builds a track from its first
 * line. Both sides depend on the three-line order of user.txt, and both remove their temporary
 * folder when done.
 */
#include "SportTrackPackage.h"

#include "ProfileCmdObj.h"
#include "SportBeaconFile.h"
#include "SportLapModel.h"
#include "SportLapPoint.h"
#include "SportProjMgr.h"
#include "SportTrack.h"
#include "SportUser.h"

#include "GeoCalc.h"
#include "ShellHelpers.h"
#include "WriteFailure.h"
#include "Platform/Utf.h"
#include "hxlDoc.h"
#include "hxlFolderScan.h"
#include "hxlLib.h"
#include "hxlLine.h"
#include "hxlWayPoint.h"
#include "hxlZipFolder.h"
#include "utList.h"
#include "zqGeoMath.h"
#include "zqPath.h"
#include "zqUnzip.h"
#include "zqUserProject.h"
#include "zqZipWriter.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace
{
fs::path toPath(const CString& text)
{
    return fs::path(plat::wideToUtf8(text.str()));
}

std::wstring wideName(const fs::path& p)
{
    return plat::utf8ToWide(p.filename().string());
}

// Text with the UTF-16LE mark, as the export writes it, is read as such; without the mark it is
// taken as UTF-8. A file that cannot be opened gives empty text.
std::wstring readUserTxt(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE)
        return plat::utf16leToWide(bytes.data() + 2, bytes.size() - 2);
    return plat::utf8ToWide(bytes);
}

// Empty lines are kept, because a track without an owner writes two of them and dropping them
// would shift all later entries. "A\r\n\r\n\r\n" gives "A", "" and "". A last line without a line
// feed still counts.
std::vector<std::wstring> splitLines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    std::wstring line;
    for (wchar_t c : text)
    {
        if (c == L'\n')
        {
            lines.push_back(line);
            line.clear();
        }
        else if (c != L'\r')
            line += c;
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

struct PackageUser_S
{
    std::wstring name;
    std::wstring device;
    bool found = false;
};

// The loop bound makes sure that two lines follow the match. `found` tells a listed folder with an
// empty owner name from one that is not listed.
PackageUser_S userOfFolder(const std::vector<std::wstring>& lines, const std::wstring& folder)
{
    for (size_t i = 0; i + 2 < lines.size(); ++i)
        if (lines[i] == folder)
            return {lines[i + 1], lines[i + 2], true};
    return {};
}

// The query result is compared again by the full name, so a hit that merely resembles it is not
// returned.
CSportUser* userNamed(const std::wstring& name)
{
    utList_C list;
    CSportProjMgr::getInstance()->queryUsers(name.c_str(), list);
    for (utListNode_S* pos = list.headPosition(); pos;)
    {
        auto* user = static_cast<CSportUser*>(list.getNext(pos));
        if (user->getName() == name.c_str())
            return user;
    }
    return nullptr;
}

// A gate of the given width across the way point, along the heading to the next one.
void addBeaconGate(int lapType, hxlWayPoint_C* centre, hxlWayPoint_C* toward)
{
    const double heading = bearingDeg(centre->getLongitude(), centre->getLatitude(), toward->getLongitude(),
                                      toward->getLatitude());
    double ends[4] = {};
    gateEndPointsSphere(centre->getLatitude(), centre->getLongitude(), heading, 30, ends);
    CSportProjMgr::getInstance()->addLapPoint(lapType, L"Beacon", ends[0], ends[1], ends[2], ends[3]);
}
} // namespace

// Returns true only if every archive step succeeded, and `err`, which may be null, is then 0.
// Tracks that cannot be found are left out without failing the export.
bool exportTrackPackage(const CString& zipPath, const std::vector<const hxlLine_C*>& keys, int* err)
{
    int localErr = 0;
    int& cause = err ? *err : localErr;
    cause = 0;
    // Cleared so that a value left by some earlier call is not reported as the cause here.
    errno = 0;
    const CString temp = makeTempWorkFolder();
    if (temp.IsEmpty())
    {
        cause = folderWriteCause(tempWorkBaseFolder(), errno);
        return false;
    }
    const fs::path tempPath = toPath(temp);
    const fs::path dbFolder = toPath(getHxlLib().getProjectsFolder());
    std::wstring users;
    std::vector<std::wstring> folders;
    for (const hxlLine_C* key : keys)
    {
        CSportTrack* track = CSportTrack::findTrackByLineObject(key);
        if (!track)
            continue;
        const CString file = track->getTrackFile();
        // The name is joined to both the projects folder and the temporary folder, so it has to be
        // a single name and not a path.
        if (!zqIsPlainFileName(file.GetString()))
            continue;
        // Both side files are written into the track's folder before it is copied, so the package
        // carries the current note and start positions.
        track->writeNoteTxt();
        track->writeStartWpTxt();
        folders.push_back(file.str());
        std::error_code ec;
        fs::copy(dbFolder / toPath(file), tempPath / toPath(file), fs::copy_options::recursive, ec);
        CSportUser* owner = track->getOwner();
        // A track without an owner still gets its two lines, left empty, which keeps the groups of
        // three intact.
        users += file.str() + L"\r\n" + (owner ? owner->getName().str() : L"") + L"\r\n" +
                 (owner ? owner->getDeviceName().str() : L"") + L"\r\n";
    }
    bool written = false;
    {
        std::ofstream out(tempPath / "user.txt", std::ios::binary | std::ios::trunc);
        out << "\xFF\xFE" << plat::wideToUtf16le(users);
        // Closing first flushes the buffer, so a full disk shows in the stream state tested below.
        out.close();
        // Without its owners' list the package would give every track to the importing user.
        if (!out)
            cause = errno ? errno : EIO;
    }
    // A package that could not be written whole is no package: the caller keeps what was there.
    zqZipWriter_C* zip = nullptr;
    if (cause == 0 && createZip(&zip, zipPath.GetString()) != ZIPW_OK)
        cause = errno ? errno : EIO;
    else if (cause == 0 && zip)
    {
        zipKeepBackslashes(zip, true);
        int rc = ZIPW_OK;
        for (const std::wstring& folder : folders)
        {
            const int added = zipAddFolder(zip, folder.c_str());
            const int packed = packFolderRecursive(
                zip, CString(plat::utf8ToWide((tempPath / plat::wideToUtf8(folder)).string())), folder, 0, L'\\');
            // Keeps the first error, with that of the folder entry ahead of that of its contents.
            // Later folders are still packed.
            rc = rc != ZIPW_OK ? rc : added != ZIPW_OK ? added : packed;
        }
        const int user = zipAddFile(zip, L"user.txt", plat::utf8ToWide((tempPath / "user.txt").string()).c_str());
        rc = rc != ZIPW_OK ? rc : user;
        // The archive is closed even after an error, and a failed close also counts as not
        // written.
        const int closed = closeZip(zip, &cause);
        written = rc == ZIPW_OK && closed == ZIPW_OK;
        if (written)
            cause = 0;
    }
    // The copies served the archive only.
    std::error_code ec;
    fs::remove_all(tempPath, ec);
    return written;
}

// Works in two passes: the first copies and opens all folders, the second builds the tracks and
// appends them to `out`. `progress` may be null.
void importTrackPackage(std::vector<CSportTrack*>& out, const CString& folder, void (*progress)(int, void*),
                        void* data, CSportUser* defaultUser, int racingType)
{
    const fs::path package = toPath(folder);
    std::error_code ec;
    const bool hasUsers = fs::is_regular_file(package / "user.txt", ec);
    const std::vector<std::wstring> lines =
        hasUsers ? splitLines(readUserTxt(package / "user.txt")) : std::vector<std::wstring>{};
    std::vector<fs::path> subfolders;
    for (const auto& e : fs::directory_iterator(package, ec))
        if (e.is_directory(ec) && !e.is_symlink(ec))
            subfolders.push_back(e.path());
    // Directory order is unspecified; sorting makes the new numbers and the order of the tracks
    // repeatable.
    std::sort(subfolders.begin(), subfolders.end());
    const int n = static_cast<int>(subfolders.size());

    struct Item_S
    {
        CString name;
        hxlLine_C* line;
        CSportUser* user;
    };
    std::vector<Item_S> items;
    const fs::path dbFolder = toPath(getHxlLib().getProjectsFolder());
    for (const fs::path& sub : subfolders)
    {
        CString name;
        // Takes the lowest free number: if TrackFile_1 and TrackFile_2 exist, the folder becomes
        // TrackFile_3. The name in the package is not kept, so an existing project is not
        // overwritten.
        for (int k = 1; k < 1000000; ++k)
        {
            name.Format(L"%s_%d", L"TrackFile", k);
            if (!getHxlLib().IsProjectExist(name))
                break;
        }
        fs::copy(sub, dbFolder / toPath(name), fs::copy_options::recursive, ec);
        // Each folder goes to the user user.txt names for it; a folder it does not name, or a
        // package without it, goes to the default user.
        CSportUser* user = defaultUser;
        if (hasUsers)
        {
            const PackageUser_S named = userOfFolder(lines, wideName(sub));
            // A name that matches no known user also leaves the default user in place.
            if (named.found)
                if (CSportUser* found = userNamed(named.name))
                    user = found;
        }
        auto project = std::make_unique<zqUserProject_C>();
        hxlDoc_C* doc = project->open(joinPath(getHxlLib().getProjectsFolder(), name, true).GetString());
        if (!doc || !CSportTrack::registerTrackDb(project.get(), doc, name))
            continue;
        // Until registration succeeds the unique_ptr deletes the project on every way out. From
        // here on it has to stay alive with its document, whose lines are used in the second pass.
        project.release();
        utList_C docLines;
        if (doc->listLines(docLines, nullptr, true) < 1)
            continue;
        items.push_back({name, static_cast<hxlLine_C*>(docLines.headPosition()->item), user});
    }

    int made = 0;
    for (const Item_S& item : items)
    {
        // Happens when no user was matched and the caller gave no default.
        if (!item.user)
            continue;
        CSportTrack* track = createTrackFromLine(item.line, item.user, item.name, 0, 0);
        if (!track)
            continue;
        ++made;
        // Counts tracks made against folders found: with four folders of which one yields no
        // track, the calls are 25, 50 and 75.
        if (progress)
            progress(n ? 100 * made / n : 100, data);
        out.push_back(track);
        track->setRacingType(racingType);
        // The side files come before computeStatistics, so the beacon, note and drag settings are
        // already in place when it runs.
        track->readTrackmapTxt();
        track->readNoteTxt();
        if (racingType == CSportTrack::RACE_DRAG)
            track->readStartWpTxt();
        track->computeStatistics();
        if (racingType == CSportTrack::RACE_DATA_LOG)
        {
            sportLapModel_V* laps = track->getLapAnalysis();
            hxlWayPoint_C* first = item.line->getFirstWayPoint();
            hxlWayPoint_C* second = first ? first->nextPoint() : nullptr;
            hxlWayPoint_C* third = second ? second->nextPoint() : nullptr;
            hxlWayPoint_C* last = item.line->getLastWayPoint();
            hxlWayPoint_C* beforeLast = last ? last->getPrev(-1) : nullptr;
            // A data log without a valid lap gets its own start and finish gates. This needs at
            // least three points: with ten, the start lies at the second, heading to the third,
            // and the finish at the ninth, heading to the tenth. The laps are recalculated only
            // after both gates are added.
            if (laps && laps->getMaxValidLapNo() == 0 && third && beforeLast)
            {
                addBeaconGate(CSportLapPoint::LAP_START, second, third);
                addBeaconGate(CSportLapPoint::LAP_FINISH, beforeLast, last);
                writeTempBeaconFile();
                laps->recalcLaps();
            }
        }
    }
}

// The return value tells whether the archive opened, not whether it held tracks; `out` shows that.
bool importTrackPackageFile(std::vector<CSportTrack*>& out, const CString& zipFile, CSportUser* defaultUser,
                            int racingType)
{
    DWORD result = 0;
    const CString temp = unzipToTempFolder(zipFile, &result);
    if (temp.IsEmpty())
        return false;
    const fs::path tempPath = toPath(temp);
    // A refused entry leaves the others unpacked; an archive that does not open leaves nothing.
    const bool opened = result == ZR_OK || result == ZR_UNSAFE;
    std::error_code ec;
    if (opened)
    {
        // Every user the package names exists before the tracks are handed out.
        if (fs::is_regular_file(tempPath / "user.txt", ec))
        {
            const std::vector<std::wstring> lines = splitLines(readUserTxt(tempPath / "user.txt"));
            // Steps by whole groups of three, ignoring an incomplete last one. The lookup is
            // repeated for each group, so an owner of several tracks who was added for the first
            // is found for the next. addNewUser takes the device before the name, the reverse of
            // the file's order.
            for (size_t i = 0; i + 2 < lines.size(); i += 3)
                if (!lines[i + 1].empty() && !userNamed(lines[i + 1]))
                    CProfileCmdObj::getInstance()->addNewUser(CString(lines[i + 2].c_str()),
                                                              CString(lines[i + 1].c_str()));
        }
        importTrackPackage(out, temp, nullptr, nullptr, defaultUser, racingType);
    }
    // The tracks work on the copies in the projects folder, so the unpacked files can go, whether
    // or not the archive opened.
    fs::remove_all(tempPath, ec);
    return opened;
}
