/*
 * Opens the workspace database under a lock file and keeps its users, tracks and lap points as
 * objects for the rest of the program. Opening picks or migrates the folder, takes the lock, opens
 * the index project or a backup of it, then loads users, tracks and lap points in that order. The
 * manager owns these objects in the m_owned vectors, while m_users and m_lapPoints are plain
 * pointer lists, so dropping an entry from a list doesn't free the object. Drag types, progress
 * reports and the making of new tracks are handled here as well.
 */
#include "SportProjMgr.h"

#include "SportDaylight.h"
#include "SportFieldCache.h"
#include "SportLapAnalysis.h"
#include "SportLapPoint.h"
#include "SportTrack.h"
#include "SportUser.h"

#include "GuiServices.h"
#include "LocaleScopeC.h"

#include "Platform/Utf.h"
#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlFileTime.h"
#include "hxlFolderScan.h"
#include "hxlLib.h"
#include "hxlLine.h"
#include "hxlPOI.h"
#include "hxlStyle.h"
#include "hxlType.h"
#include "hxlValue.h"
#include "hxlValueDef.h"
#include "hxlWayPoint.h"
#include "utList.h"
#include "zqGeoBox.h"
#include "zqGeoPoint.h"
#include "zqIntPoint.h"
#include "zqUserProject.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cwchar>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
const wchar_t* const kIndexName = L"SportProjIndex";
const wchar_t* const kUserType = L"TypeUser";
const wchar_t* const kTrackType = L"TypeTrack";
const wchar_t* const kLapPointType = L"LapPointTypeName";
const wchar_t* const kDeletedTrack = L"___Deleted_Track___";

struct NewTrackZone_S
{
    int bias = 0;
    CString name;
};

// Zone for tracks made from now on: setNewTrackTimeZone writes it and createTrackFromLine reads
// it. Until it is set, the bias is 0 and the name empty.
NewTrackZone_S& newTrackZone()
{
    static NewTrackZone_S zone;
    return zone;
}

fs::path toPath(const CString& text)
{
    return fs::path(plat::wideToUtf8(text.str()));
}

CString fromPath(const fs::path& path)
{
    return CString(plat::utf8ToWide(path.string()).c_str());
}

bool isTypeNamed(const hxlType_C* type, const wchar_t* name)
{
    // A type without a name counts as no match, which keeps a null out of wcscmp.
    return type && type->getName() && std::wcscmp(type->getName(), name) == 0;
}

// Compares drag limits to four decimals by cutting off the rest: 0.402336 gives 4023. Values
// outside the int range, and NaN, give INT_MIN, since casting them would be undefined.
int scaledDrag(double v)
{
    const double s = v * 10000;
    if (!(s >= -2147483648.0 && s < 2147483648.0))
        return INT_MIN;
    return static_cast<int>(s);
}

// Merges into an existing target and overwrites files of the same name. Errors end up in ec and
// are dropped, so a caller isn't told of an incomplete copy.
void copySilently(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
}
} // namespace

CSportProjMgr* CSportProjMgr::getInstance()
{
    static CSportProjMgr instance;
    return &instance;
}

CSportProjMgr::~CSportProjMgr()
{
    // Closing the descriptor also gives up the lock held through it.
    if (m_nLockFd >= 0)
        ::close(m_nLockFd);
}

void CSportProjMgr::initLib(const CString& programFolder, hxlImageCodec_V* imageCodec)
{
    getHxlLib().init(programFolder);
    getHxlLib().setImageCodec(imageCodec);
    // A static initialiser runs once, so a second initLib sets the folder and codec again without
    // installing the lap analysis twice.
    static const bool installed = [] {
        installSportLapAnalysis();
        return true;
    }();
    (void)installed;
}

bool CSportProjMgr::isOpen() const
{
    return getHxlLib().getDoc() != nullptr;
}

// Forgets the pointers but leaves the m_owned vectors alone, so the objects themselves live on.
void CSportProjMgr::clearLists()
{
    m_pActiveUser = nullptr;
    m_users.clear();
    m_lapPoints.clear();
}

void CSportProjMgr::close()
{
    clearLists();
    CSportTrack::closeTrackDbs();
    m_dragTypes.clear();
    getHxlLib().CloseActiveProject(true);
    // The lock is released after the project is closed, so another program waiting for the folder
    // can't open the database while this one still has it open.
    if (m_nLockFd >= 0)
        ::close(m_nLockFd);
    m_nLockFd = -1;
    m_strRoot.Empty();
}

CString CSportProjMgr::resolveDbFolder(const CString& root)
{
    std::error_code ec;
    const fs::path rootPath = toPath(root);
    // A root that is a file is handed back unchanged, and open then refuses it with
    // OPEN_BAD_FOLDER.
    if (fs::is_regular_file(rootPath, ec))
        return root;
    const fs::path oldFolder = rootPath / "db.v4";
    const fs::path newFolder = rootPath / "db.v5";
    // Creates the root alone, one level deep; the db.v5 folder inside it is made by open.
    if (!fs::is_directory(rootPath, ec))
    {
        fs::create_directory(rootPath, ec);
        return fromPath(newFolder);
    }
    // The current folder wins if it exists. Otherwise db.v4 is copied to it and left in place, so
    // the copy happens on the first open and later opens stop here.
    if (fs::is_directory(newFolder, ec))
        return fromPath(newFolder);
    if (fs::is_directory(oldFolder, ec))
    {
        copySilently(oldFolder, newFolder);
        return fromPath(newFolder);
    }
    // The layout before versioning kept the database in the root itself.
    fs::create_directory(newFolder, ec);
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(rootPath, ec))
        entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries)
    {
        // The new folder was created before the listing and so appears in it; copying it would put
        // it inside itself.
        if (entry == newFolder)
            continue;
        copySilently(entry, newFolder / entry.filename());
    }
    return fromPath(newFolder);
}

// Tries once to take the lock on the file "single" in the projects folder, so setProjectsFolder
// must have been called before. False means another holder has it; true also covers the case where
// no lock file can be opened.
bool CSportProjMgr::lockDbFolder()
{
    const std::string path =
        plat::wideToUtf8(joinPath(getHxlLib().getProjectsFolder(), L"single", false).str());
    // O_CLOEXEC keeps a started child program from inheriting the descriptor, which would hold the
    // lock beyond this process.
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
    // A lock file that cannot be written (a read-only workspace) can still be locked for reading;
    // one that cannot be made at all (a full disk, a folder that may not be written) cannot be
    // held by anyone else either. Waiting for it would end in a silent quit a minute later, and
    // the start says on its own why the workspace cannot be written.
    if (fd < 0)
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    // The lock this process already holds on the same file is its own, not another program's:
    // a second open after a failed one would otherwise wait a minute for itself and quit.
    struct stat held = {}, now = {};
    // Device and inode together identify the file, even if it was reached by another path. Closing
    // the second descriptor doesn't touch the lock, which belongs to the first one's open file.
    if (m_nLockFd >= 0 && ::fstat(m_nLockFd, &held) == 0 && ::fstat(fd, &now) == 0 &&
        held.st_dev == now.st_dev && held.st_ino == now.st_ino)
    {
        ::close(fd);
        return true;
    }
    // LOCK_NB makes this return at once, which leaves the waiting and its progress display to
    // open.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close(fd);
        return false;
    }
    // The old lock goes only after the new one is held, so a failed attempt on another folder
    // leaves the old lock in place.
    if (m_nLockFd >= 0)
        ::close(m_nLockFd);
    m_nLockFd = fd;
    return true;
}

int CSportProjMgr::open(const CString& root)
{
    if (root.IsEmpty())
        return OPEN_BAD_FOLDER;
    // Stored before anything can fail, because restoreBackup builds its path from it.
    m_strRoot = root;
    const CString dbFolder = resolveDbFolder(root);
    std::error_code ec;
    const fs::path dbPath = toPath(dbFolder);
    if (fs::is_regular_file(dbPath, ec))
        return OPEN_BAD_FOLDER;
    if (!fs::is_directory(dbPath, ec))
    {
        fs::create_directory(dbPath, ec);
        if (!fs::is_directory(dbPath, ec))
            return OPEN_NO_FOLDER;
    }
    // Has to come before lockDbFolder, which puts its lock file in this folder.
    getHxlLib().setProjectsFolder(setPathBackslash(dbFolder, true));

    if (!lockDbFolder())
    {
        const CString caption = L"Waiting for DB synchronization";
        guiServices().progress(caption, 0);
        int waits = 0;
        for (;;)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(m_hooks.waitMs));
            ++waits;
            guiServices().progress(caption, waits);
            if (lockDbFolder())
                break;
            // Tested after the failed try: with maxWaits at 60, the 61st wait is the last. Giving
            // up asks the program to quit, and the progress display gets its closing -1 on both
            // ways out of the loop.
            if (waits > m_hooks.maxWaits)
            {
                guiServices().postQuit();
                guiServices().progress(caption, -1);
                return OPEN_LOCKED;
            }
        }
        guiServices().progress(caption, -1);
    }

    int err = 0;
    hxlDoc_C* created = getHxlLib().createProject(kIndexName, &err);
    // Up to five more attempts. Their result ends the loop and nothing else; whether opening
    // worked is judged by the document present after OpenProject.
    for (int tries = 0; !created && tries < 5; ++tries)
        created = getHxlLib().createProject(kIndexName, &err);
    getHxlLib().OpenProject(kIndexName, &err);
    if (!getHxlLib().getDoc() && !restoreBackup())
    {
        guiServices().messageBox(L"Can not open DB", kGuiMessagePlain);
        // Nothing is open: the folder is not held either.
        if (m_nLockFd >= 0)
            ::close(m_nLockFd);
        m_nLockFd = -1;
        return OPEN_NO_DB;
    }
    loadAll();
    return OPEN_OK;
}

// Puts backups in the place of obuser.poi one after another until the index project opens. Returns
// false, with the last copied backup still in place, if none of them does.
bool CSportProjMgr::restoreBackup()
{
    const fs::path folder = toPath(m_strRoot) / "db.v5" / "SportProjIndex";
    const fs::path target = folder / "obuser.poi";
    std::error_code ec;
    std::vector<fs::path> entries;
    // With an error code, a missing folder gives an empty listing instead of an exception, and the
    // function ends in false.
    for (const auto& entry : fs::directory_iterator(folder, ec))
    {
        const std::string name = entry.path().filename().string();
        if (name.rfind("obuser_", 0) == 0 && name.size() >= 4 &&
            name.compare(name.size() - 4, 4, ".poi") == 0)
            entries.push_back(entry.path());
    }
    std::sort(entries.begin(), entries.end());
    std::string lastTaken;
    bool taken = false;
    // Walks the sorted names backwards, so the backup with the highest name is tried first.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    {
        if (fs::is_directory(*it, ec))
            continue;
        const std::string name = it->filename().string();
        if (name.find("obuser_") == std::string::npos || name == "obuser_bak.poi")
            continue;
        if (taken && !(name < lastTaken))
            continue;
        taken = true;
        lastTaken = name;
        // An empty backup is passed over before it can replace the target. The check of ec also
        // skips a file whose size can't be read.
        if (fs::file_size(*it, ec) == 0 || ec)
            continue;
        fs::copy_file(*it, target, fs::copy_options::overwrite_existing, ec);
        int err = 0;
        getHxlLib().OpenProject(kIndexName, &err);
        if (getHxlLib().getDoc())
            return true;
    }
    return false;
}

void CSportProjMgr::loadAll()
{
    if (!isOpen())
        return;
    // The order matters: tracks look up their owners among the loaded users, and the upgrade
    // reaches tracks through those users.
    loadUsers();
    loadTracks();
    loadLapPoints();
    upgradeTracks();
}

void CSportProjMgr::loadUsers()
{
    // Empties the list of pointers; users from an earlier load stay in m_ownedUsers.
    m_users.clear();
    m_pActiveUser = nullptr;
    hxlDoc_C* doc = getHxlLib().getDoc();
    if (!doc)
        return;
    utList_C pois;
    doc->listPOIs(pois, nullptr, zqGeoBox_C());
    for (utListNode_S* pos = pois.headPosition(); pos;)
    {
        auto* poi = static_cast<hxlPOI_C*>(pois.getNext(pos));
        if (!isTypeNamed(poi->getType(), kUserType))
            continue;
        m_ownedUsers.push_back(std::make_unique<CSportUser>(poi));
        CSportUser* user = m_ownedUsers.back().get();
        m_users.push_back(user);
        // If several users are flagged active, the last one listed wins.
        if (user->isActive())
            m_pActiveUser = user;
    }
}

void CSportProjMgr::loadTracks()
{
    hxlDoc_C* doc = getHxlLib().getDoc();
    if (!doc)
        return;
    utList_C lines;
    doc->listLines(lines, nullptr, true);
    for (utListNode_S* pos = lines.headPosition(); pos;)
    {
        auto* line = static_cast<hxlLine_C*>(lines.getNext(pos));
        // Lines carrying the deleted-track name stay in the store but get no track object.
        if (!isTypeNamed(line->getType(), kTrackType) ||
            (line->getName() && CString(line->getName()) == kDeletedTrack))
            continue;
        // Stays 0 if the field is missing, has no text or doesn't start with a number.
        int ownerId = 0;
        if (hxlValueDef_C* def = getTrackField(L"FieldUserID"))
            if (const hxlValue_C* value = def->findValueOfLine(line); value && value->getText())
                ownerId = static_cast<int>(std::wcstol(value->getText(), nullptr, 10));
        // Stays null if no user has that id. The track is still loaded, and it keeps the id it was
        // stored with.
        CSportUser* owner = nullptr;
        for (CSportUser* user : m_users)
            if (user->getPOIId() == ownerId)
            {
                owner = user;
                break;
            }
        auto track = std::make_unique<CSportTrack>(line, owner, ownerId);
        // The owner gets a plain pointer before the track is handed over; moving the unique_ptr
        // doesn't change the object's address.
        if (owner)
            owner->addTrack(track.get());
        adoptTrack(std::move(track));
    }
}

// Takes ownership and returns a pointer that stays valid when the vector grows, because the track
// is a separate heap object.
CSportTrack* CSportProjMgr::adoptTrack(std::unique_ptr<CSportTrack> track)
{
    m_ownedTracks.push_back(std::move(track));
    return m_ownedTracks.back().get();
}

void CSportProjMgr::loadLapPoints()
{
    hxlDoc_C* doc = getHxlLib().getDoc();
    if (!doc)
        return;
    utList_C pois;
    doc->listPOIs(pois, nullptr, zqGeoBox_C());
    for (utListNode_S* pos = pois.headPosition(); pos;)
    {
        auto* poi = static_cast<hxlPOI_C*>(pois.getNext(pos));
        if (!isTypeNamed(poi->getType(), kLapPointType))
            continue;
        m_ownedLapPoints.push_back(std::make_unique<CSportLapPoint>(poi));
        m_lapPoints.push_back(m_ownedLapPoints.back().get());
    }
}

// Recomputes the statistics of tracks whose DBVersion is empty or below 0.108. It goes through the
// users, so a track without an owner isn't reached.
void CSportProjMgr::upgradeTracks()
{
    bool shown = false;
    for (CSportUser* user : m_users)
    {
        utList_C tracks;
        user->queryTracks(nullptr, tracks, false);
        int i = 0;
        for (utListNode_S* pos = tracks.headPosition(); pos;)
        {
            auto* track = static_cast<CSportTrack*>(tracks.getNext(pos));
            ++i;
            // Progress appears once a first outdated track is found. That track reports further
            // down, the following ones here, so a track reports once at most.
            if (shown)
                guiServices().progress(L"Updating DB", 100 * i / std::max(1, tracks.count()));
            const CString version = track->getFieldText(L"DBVersion");
            double value = 0;
            {
                // Number parsing follows the locale: with a decimal comma, 0.108 would be read as
                // 0 and the track recomputed without need.
                LocaleScopeC c;
                value = std::wcstod(version.GetString(), nullptr);
            }
            if (!version.IsEmpty() && value >= 0.108)
                continue;
            if (!shown)
                guiServices().progress(L"Updating DB", 100 * i / std::max(1, tracks.count()));
            shown = true;
            track->computeStatistics();
        }
    }
    if (shown)
        guiServices().progress(L"Updating DB", -1);
}

// Rewrites the flag of each listed user, so one at most remains active; a null user clears them
// all.
void CSportProjMgr::setActiveUser(CSportUser* user)
{
    m_pActiveUser = user;
    for (CSportUser* u : m_users)
        u->setActive(u == user);
}

// Appends users whose name contains the text; a null or empty text matches everyone. The result
// counts the whole list, including entries it held before.
int CSportProjMgr::queryUsers(const wchar_t* text, utList_C& list) const
{
    for (CSportUser* user : m_users)
        if (!text || !*text || user->getName().Find(text) >= 0)
            list.addTail(user);
    return list.count();
}

CSportUser* CSportProjMgr::findUserByDeviceName(const CString& name) const
{
    for (CSportUser* user : m_users)
        if (user->getDeviceName() == name)
            return user;
    return nullptr;
}

CSportUser* CSportProjMgr::createUser(const CString& name, bool makeActive)
{
    hxlDoc_C* doc = getHxlLib().getDoc();
    hxlType_C* type = doc ? getUserType() : nullptr;
    if (!type)
        return nullptr;
    hxlPOI_C* poi = hxlCreatePOI(doc, name.GetString(), type, zqIntPoint_C(-1, -1),
                                 zqGeoPoint_C(-5000, -5000, -5000), nullptr, false);
    if (!poi)
        return nullptr;
    m_ownedUsers.push_back(std::make_unique<CSportUser>(poi));
    CSportUser* user = m_ownedUsers.back().get();
    m_users.push_back(user);
    if (makeActive)
        setActiveUser(user);
    return user;
}

int CSportProjMgr::removeUser(CSportUser* user)
{
    if (!user)
        return 0;
    if (m_pActiveUser == user)
        m_pActiveUser = nullptr;
    // Tracks name their owner by the id of its point, which the store hands to the next user
    // made: the removed user's tracks stay, but belong to nobody rather than to that user.
    if (const int id = user->getPOIId())
        for (const auto& track : m_ownedTracks)
            if (track->getUserId() == id)
                track->setUserId(0);
    // The point goes with its field values, style and properties, so the next user starts empty.
    if (hxlPOI_C* poi = user->getPOI())
        hxlDeleteObject(poi);
    // Takes the user off the list only. The CSportUser object stays in m_ownedUsers, although its
    // point has been deleted from the store.
    m_users.erase(std::remove(m_users.begin(), m_users.end(), user), m_users.end());
    return 0;
}

CSportLapPoint* CSportProjMgr::addLapPoint(int lapType, const CString& name, double lat1, double lon1,
                                           double lat2, double lon2)
{
    hxlDoc_C* doc = getHxlLib().getDoc();
    hxlType_C* type = doc ? getHxlLib().findOrCreateType(hxlLib_C::kindPOI, kLapPointType) : nullptr;
    if (!type)
        return nullptr;
    // The point is placed at the middle of the gate: ends at latitude 48.0 and 48.2 put it at
    // 48.1. The ends themselves are set through setGate below.
    hxlPOI_C* poi = hxlCreatePOI(doc, name.GetString(), type, zqIntPoint_C(-1, -1),
                                 zqGeoPoint_C((lon1 + lon2) / 2, (lat1 + lat2) / 2, -5000), nullptr, false);
    if (!poi)
        return nullptr;
    m_ownedLapPoints.push_back(std::make_unique<CSportLapPoint>(poi));
    CSportLapPoint* point = m_ownedLapPoints.back().get();
    point->setGate(lat1, lon1, lat2, lon2);
    point->setLapType(lapType);
    m_lapPoints.push_back(point);
    // A new gate can change where laps begin, end or split, so existing analyses must not be kept
    // as they are.
    invalidateLapAnalyses();
    return point;
}

// Unregisters the point, unlists it and then marks the analyses for renewal. The object remains in
// m_ownedLapPoints.
void CSportProjMgr::removeLapPoint(CSportLapPoint* point)
{
    if (!point)
        return;
    point->unregister();
    m_lapPoints.erase(std::remove(m_lapPoints.begin(), m_lapPoints.end(), point), m_lapPoints.end());
    invalidateLapAnalyses();
}

// Marks the lap analyses of the listed users' tracks as dirty; it computes nothing itself.
void CSportProjMgr::invalidateLapAnalyses()
{
    for (CSportUser* user : m_users)
    {
        utList_C tracks;
        user->queryTracks(nullptr, tracks, false);
        for (utListNode_S* pos = tracks.headPosition(); pos;)
        {
            auto* track = static_cast<CSportTrack*>(tracks.getNext(pos));
            // The cast gives null both for a track without an analysis and for one of another
            // class, and such tracks are skipped.
            if (auto* analysis = dynamic_cast<CSportLapAnalysis*>(track->getLapAnalysis()))
                analysis->setDirty();
        }
    }
}

// Looks up by converted limits, in km or km/h, not by the numbers as typed. If nothing matches,
// index is left untouched.
CSportProjMgr::DragType* CSportProjMgr::findDragType(int kind, double start, double end, int* index)
{
    const int s = scaledDrag(start), e = scaledDrag(end);
    for (size_t i = 0; i < m_dragTypes.size(); ++i)
    {
        DragType& t = m_dragTypes[i];
        if (scaledDrag(t.start) == s && scaledDrag(t.end) == e && t.kind == kind)
        {
            if (index)
                *index = static_cast<int>(i);
            // Points into m_dragTypes, so it holds only until that vector is cleared or grows
            // through addDragType.
            return &t;
        }
    }
    return nullptr;
}

bool CSportProjMgr::hasDragType(const DragType& type) const
{
    // Compares the numbers as typed along with their unit, so the same distance given once in
    // miles and once in metres makes two entries.
    for (const DragType& t : m_dragTypes)
        if (t.kind == type.kind && t.first == type.first && t.second == type.second && t.unit == type.unit)
            return true;
    return false;
}

void CSportProjMgr::addDragType(const DragType& type)
{
    if (!hasDragType(type))
        m_dragTypes.push_back(type);
}

// Reads kind, two limits and unit from the text. All four must be there; otherwise the result is
// false and out keeps its old value.
bool CSportProjMgr::parseDragType(const CString& text, DragType& out)
{
    // Makes swscanf expect a decimal point whatever the user's locale is.
    LocaleScopeC c;
    DragType t;
    if (std::swscanf(text.GetString(), L"%d %f %f %d", &t.kind, &t.first, &t.second, &t.unit) != 4)
        return false;
    const double mile = 1.609344;
    t.start = t.first;
    t.end = t.second;
    // Kind 0 is a distance, kept in km: with unit 1, 0.25 miles becomes 0.402336; with another
    // unit the number is metres, so 400 becomes 0.4.
    if (t.kind == 0)
    {
        t.start = t.unit == 1 ? t.first * mile : t.first / 1000.0;
        t.end = t.unit == 1 ? t.second * mile : t.second / 1000.0;
    }
    else if (t.kind == 1 && t.unit == 1)
    {
        // Speeds in miles per hour become km/h: 60 turns into 96.56064. With other units they stay
        // as typed.
        t.start = t.first * mile;
        t.end = t.second * mile;
    }
    out = t;
    return true;
}

void CSportProjMgr::setProgress(int position, CString text)
{
    m_pProgressBar.report([&](progressBar_V& bar) { bar.setPos(position); });
    m_pStatusLabel.report([&](statusLabel_V& label) { label.setText(text); });
}

void CSportProjMgr::setStatusText(CString text)
{
    m_pStatusLabel.report([&](statusLabel_V& label) { label.setText(text); });
}

void CSportProjMgr::showStatusText(CString text)
{
    m_pStatusLabel.report([&](statusLabel_V& label) {
        // The text is set before the label is shown, so it doesn't appear with its previous text.
        label.setText(text);
        label.show(true);
    });
}

void CSportProjMgr::setProgressPos(int position)
{
    m_pProgressBar.report([&](progressBar_V& bar) { bar.setPos(position); });
}

void CSportProjMgr::showProgressBar()
{
    m_pProgressBar.report([](progressBar_V& bar) { bar.show(true); });
    m_pStatusLabel.report([](statusLabel_V& label) { label.show(true); });
}

void CSportProjMgr::hideProgressBar()
{
    m_pProgressBar.report([](progressBar_V& bar) { bar.show(false); });
    m_pStatusLabel.report([](statusLabel_V& label) { label.show(false); });
}

// Holds for the tracks created after this call until it is called again; existing tracks aren't
// changed.
void setNewTrackTimeZone(int bias, const CString& presetName)
{
    newTrackZone().bias = bias;
    newTrackZone().name = presetName;
}

// Makes a stored track for a line that is already in memory: a new line in the database carries
// the name, style and fields, while the given line is attached to the track as its line object.
// Returns null if the line, the document or the track type is missing, or if the stored line can't
// be created.
CSportTrack* createTrackFromLine(hxlLine_C* line, CSportUser* owner, const CString& trackFile, int racingType,
                                 int deviceModel)
{
    hxlDoc_C* doc = getHxlLib().getDoc();
    if (!line || !doc || !getTrackType())
        return nullptr;
    hxlLine_C* stored = hxlCreateLine(doc, line->getName(), getTrackType(), nullptr, nullptr);
    if (!stored)
        return nullptr;
    hxlStyle_C* style = hxlGetOwnStyle(doc, stored);
    hxlStyle_C* lineStyle = hxlFindStyle(line);
    if (style && lineStyle)
    {
        int r = 0, g = 0, b = 0, a = 0;
        lineStyle->getFillColor(&r, &g, &b, &a);
        style->setFillColor(r, g, b, a);
        // For racing types 3 and 7 the given line's own width is set to 1 first, and the stored
        // line then copies it, so both end up with the same width.
        if (racingType == 3 || racingType == 7)
            lineStyle->setSize(1, lineStyle->m_nHeight, true);
        style->setSize(lineStyle->m_nWidth, style->m_nHeight, true);
    }
    // The stored line gets two fixed points here; the points of the given line aren't copied to
    // it.
    hxlInsertWayPoint(doc, stored, zqIntPoint_C(5, 5), zqGeoPoint_C(10, 10, -5000), nullptr, nullptr, 0, 0, 0,
                      0, 0, 0, 0, 0);
    hxlInsertWayPoint(doc, stored, zqIntPoint_C(6, 6), zqGeoPoint_C(20, 20, -5000), nullptr, nullptr, 0, 0, 0,
                      0, 0, 0, 0, 0);
    stored->computeDetailLevels(0);

    // Zero stands for no owner, the same value loadTracks falls back to when it finds no id.
    const int ownerId = owner ? owner->getPOIId() : 0;
    // The manager takes ownership before the fields are filled in; from here on the code works
    // with a plain pointer.
    CSportTrack* track =
        CSportProjMgr::getInstance()->adoptTrack(std::make_unique<CSportTrack>(stored, owner, ownerId));
    track->setUsedBcn(L"");
    track->setFieldText(L"UsedManualBcn", L"");
    track->setRacingType(racingType);
    track->setDeviceModel(deviceModel);
    track->setFieldText(L"FieldTrackFile", trackFile);
    track->setUserId(ownerId);
    // The name is read back from the stored line and given to the line and the track, so all three
    // agree even if the store changed it.
    line->setName(stored->getName());
    track->setTrackName(CString(stored->getName()));
    track->setLineObject(line);
    if (owner)
        owner->addTrack(track);

    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Nanoseconds divided by 100 give 100-ns counts, 10,000,000 to the second; adding kUnixEpoch
    // moves their origin from 1970 to 1601.
    const int64_t nowFt = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100 +
                          static_cast<int64_t>(hxlFileTime_S::kUnixEpoch);
    // Daylight saving is looked up for the moment the track is created, while bias and name come
    // from the last setNewTrackTimeZone.
    track->setTimeZone(newTrackZone().bias, sportDaylightAt(nowFt, "").daylight, newTrackZone().name);
    track->setSportType(racingType);
    return track;
}

bool setMainProgressPos(int pos)
{
    // The bar's implementation hands the position to the GUI thread itself.
    CSportProjMgr::getInstance()->setProgressPos(pos);
    return true;
}
