/*
 * Keeps the project's photos and media items in two lists and ties them to place marks on its map.
 * Files come in through addPhoto and addFolder, or from the project's file records through
 * loadFromProject; an insertion only raises a shared unsorted flag, and the sort waits until
 * somebody asks for the first or last item. matchPhotosToTracks compares the items' times with the
 * recorded track points, deletes the automatic place marks and has placePhoto and placeMediaItem
 * bind the items anew. Batch work on the photo files runs through walkPhotos, which collects
 * failures and lets the progress callback stop it. The project document is fetched through a
 * callback at each use and may be null.
 */
#include "PhotoManager.h"

#include "MediaItem.h"
#include "Photo.h"
#include "PhotoProject.h"
#include "PhotoTags.h"
#include "PhotoTimeMatch.h"
#include "PlaceMarkFields.h"
#include "ShellHelpers.h"
#include "ProjectIconMgr.h"
#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlFile.h"
#include "hxlLib.h"
#include "hxlNotifyRegistry.h"
#include "hxlPOI.h"
#include "hxlStyle.h"
#include "hxlViaPoint.h"
#include "hxlWayPoint.h"

#include "Platform/Utf.h"
#include "utList.h"
#include "zqGeoBox.h"
#include "zqGeoMath.h"
#include "zqGeoPoint.h"
#include "zqIntPoint.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// On false `*time` stays untouched; placePhoto relies on this to keep the photo's own time when
// the point is null or has no GPS log.
bool gpsTimeOf(const hxlWayPoint_C* point, uint64_t* time)
{
    uint32_t high = 0, low = 0;
    double speed = 0;
    if (!point || !point->getGpsLog(&high, &low, &speed))
        return false;
    *time = (static_cast<uint64_t>(high) << 32) | low;
    return true;
}

// In file-time units (100 ns).
int64_t shiftSpan(bool forward, int days, int hours, int minutes, int seconds)
{
    // The LL factors keep the sum in 64 bits. One hour and 30 minutes backward gives -(36000000000
    // + 18000000000) = -54000000000.
    const int64_t span =
        days * 864000000000LL + hours * 36000000000LL + minutes * 600000000LL + seconds * 10000000LL;
    return forward ? span : -span;
}

// The default icon source: hands the name back only when the icon manager finds "<name>.png",
// otherwise an empty name, which setPlaceMarkIcon takes as no icon.
CString projectIcon(const CString& name)
{
    return getProjectIconMgr().getIconPath(name + L".png").IsEmpty() ? CString() : name;
}

// A name that claims a picture: a file so named that holds none is a photo that could not be
// read, not some other file to pass over.
bool namedAsPicture(const CString& path)
{
    const int dot = path.ReverseFind(L'.');
    // A slash after the last dot means the dot belongs to a folder: "/trip.jpg/notes" has no
    // extension of its own.
    if (dot < 0 || path.Find(L'/', dot) >= 0)
        return false;
    const CString ext = path.Mid(dot + 1);
    for (const wchar_t* picture : {L"jpg", L"jpeg", L"jpe", L"jfif", L"tif", L"tiff"})
        if (ext.CompareNoCase(picture) == 0)
            return true;
    return false;
}
} // namespace

// `this` goes to the notify registry as user data, so the object must stay where it is until the
// destructor unsubscribes it.
CPhotoManager::CPhotoManager(DocSource_T docSource, IconSource_T iconSource)
    : m_fnDoc(std::move(docSource)), m_fnIcon(iconSource ? std::move(iconSource) : IconSource_T(&projectIcon))
{
    m_nNotifyId = getToolNotifyRegistry().subscribe(&CPhotoManager::onToolNotify, this);
    m_strTempFolder = makeTempWorkFolder();
}

CPhotoManager::~CPhotoManager()
{
    // Unsubscribing comes first, so that no notification can start a match while the lists are
    // being emptied.
    getToolNotifyRegistry().unsubscribe(m_nNotifyId);
    clearAll();
    if (!m_strTempFolder.IsEmpty())
    {
        // With an error code a folder that can't be removed is passed over; the throwing overload
        // would end the program from a destructor.
        std::error_code ec;
        fs::remove_all(fs::path(plat::wideToUtf8(m_strTempFolder.str())), ec);
    }
}

// Writes the picture under the record's id, such as "p12.jpg" for record 12, into the manager's
// temp folder. A photo without a record has no export name and gets no thumbnail. The result isn't
// reported, so callers carry on when the picture could not be made.
void CPhotoManager::saveThumbnail(const CPhoto* photo) const
{
    const CString name = photo->getExportName(L"p");
    if (!name.IsEmpty() && !m_strTempFolder.IsEmpty())
        photo->saveThumbnail(m_strTempFolder + L"/" + name);
}

CPhotoManager& CPhotoManager::getInstance()
{
    // The photos' own project, which outlives the run; the sport database does not. It is made
    // first so that it goes last: the photos hold its records until they go.
    CPhotoProject* project = &CPhotoProject::getInstance();
    // The callback asks the project for its document on each call instead of holding a pointer
    // that could go stale.
    static CPhotoManager manager([project] { return project->getDoc(); });
    return manager;
}

int CPhotoManager::onToolNotify(int, unsigned code, void* data, void* userData)
{
    // The payload is read as ints, and only a first value of 1 starts a match.
    // dropEmptyAutoPlaceMark sends the same code with 4, which passes through here without effect.
    if (code == NOTIFY_TOOL_PHOTOS && data && static_cast<const int*>(data)[0] == 1)
        static_cast<CPhotoManager*>(userData)->matchPhotosToTracks();
    return 0;
}

// Sorts first if needed, so walking on from here by m_pNext follows the sorted order. Code that
// goes to m_photos.first() directly takes the list as it stands.
CPhoto* CPhotoManager::firstPhoto()
{
    sortPhotos();
    return m_photos.first();
}

CPhoto* CPhotoManager::lastPhoto()
{
    sortPhotos();
    return m_photos.last();
}

CMediaItem* CPhotoManager::firstMediaItem()
{
    sortPhotos();
    return m_media.first();
}

CMediaItem* CPhotoManager::lastMediaItem()
{
    sortPhotos();
    return m_media.last();
}

// Compares the source path as exact text; another spelling of the same file's path is not found.
CPhoto* CPhotoManager::findPhoto(const CString& path) const
{
    const auto it = m_pathMap.find(path.str());
    return it == m_pathMap.end() ? nullptr : it->second;
}

// Appends to the list and returns its whole count, so entries the caller already had in it are
// counted too. A null point returns 0 whatever the list holds.
int CPhotoManager::photosOfPlaceMark(const hxlPOI_C* poi, utList_C& list) const
{
    if (!poi)
        return 0;
    for (CPhoto* p = m_photos.first(); p; p = p->m_pNext)
        if (p->getPlaceMark() == poi)
            list.pushBack(p);
    return list.count();
}

// The list owns the photo and the map holds a bare pointer to it, so whoever removes a photo must
// take it out of both. The returned pointer is borrowed and ends with removePhoto or clearPhotos.
CPhoto* CPhotoManager::insertPhoto(std::unique_ptr<CPhoto> photo)
{
    CPhoto* added = m_photos.pushFront(std::move(photo));
    m_pathMap[added->getSourcePath().str()] = added;
    m_bUnsorted = true;
    return added;
}

void CPhotoManager::insertMediaItem(std::unique_ptr<CMediaItem> item)
{
    m_media.pushFront(std::move(item));
    m_bUnsorted = true;
}

// One flag stands for both lists, so both are sorted before it may count as settled.
void CPhotoManager::sortPhotos()
{
    if (!m_bUnsorted)
        return;
    m_bUnsorted = false;
    sortMediaItems();
    m_photos.sortByTime();
}

void CPhotoManager::sortMediaItems()
{
    m_media.sortByTime();
}

// Returns the held photo for a path already added. Null means only that no photo was added: the
// file may have become a media item, been noted as unreadable or been passed over.
CPhoto* CPhotoManager::addPhoto(const CString& path)
{
    if (CPhoto* held = findPhoto(path))
        return held;
    // The constructor creates a file record only after the tags were read, so a file refused below
    // leaves no photo record in the project.
    auto read =
        std::make_unique<CPhoto>(path, m_nTimeOffset, m_nTimeOffset2, nullptr, m_fnDoc(), m_pImageCodec);
    if (!read->hasExif())
    {
        read.reset();
        // Either test is enough: a "scan.jpg" that holds no picture is reported as unreadable by
        // its name, while a file that neither is nor claims to be a picture is tried as media.
        if (photoKind(path) != PhotoKind_E::other || namedAsPicture(path))
            m_unreadable.push_back(path);
        else
            addMediaItem(path);
        return nullptr;
    }
    // Feeds the progress text of addFolderOnce; photos restored by loadFromProject are not
    // counted.
    ++m_nPhotosLoaded;
    CPhoto* photo = insertPhoto(std::move(read));
    saveThumbnail(photo);
    return photo;
}

void CPhotoManager::addMediaItem(const CString& path)
{
    auto item = std::make_unique<CMediaItem>(path, m_nTimeOffset, m_nTimeOffset2, nullptr, m_fnDoc());
    if (item->isMediaFile())
        insertMediaItem(std::move(item));
}

// The swap empties the member, so a path is handed out once and the next call reports only files
// refused since.
std::vector<CString> CPhotoManager::takeUnreadablePhotos()
{
    std::vector<CString> out;
    out.swap(m_unreadable);
    return out;
}

// False means that the progress callback stopped the run; photos added up to then stay. The
// visited set is made afresh here, so a later call reads the same folders again.
bool CPhotoManager::addFolder(const CString& folder, bool recursive, const Progress_T& progress)
{
    const bool wasEmpty = m_photos.empty();
    std::set<std::string> visited;
    const bool completed = addFolderOnce(folder, recursive, progress, visited);
    m_bUnsorted = true;
    // The cursor moves only when there were no photos before; otherwise the current photo stays
    // current. Sorting comes first, or the cursor would land on the photo inserted last.
    if (wasEmpty)
    {
        sortPhotos();
        m_photos.setCursor(m_photos.first());
    }
    return completed;
}

// Adds one folder's entries and calls itself for subfolders, sharing `visited` across the levels.
// A folder that can't be resolved or was already read returns true, because false is kept for a
// stop by the user.
bool CPhotoManager::addFolderOnce(const CString& folder, bool recursive, const Progress_T& progress,
                                  std::set<std::string>& visited)
{
    std::error_code ec;
    // The canonical path resolves symbolic links, so a link leading back to a parent folder is
    // recognised in `visited` and can't make the recursion endless.
    const fs::path real = fs::canonical(fs::path(plat::wideToUtf8(folder.str())), ec);
    if (ec || !visited.insert(real.string()).second)
        return true;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(fs::path(plat::wideToUtf8(folder.str())), ec), end; !ec && it != end;
         it.increment(ec))
        entries.push_back(it->path());
    // A directory iterator promises no order; sorting makes files arrive in the same order on each
    // run.
    std::sort(entries.begin(), entries.end());
    bool completed = true;
    const int n = static_cast<int>(entries.size());
    for (int i = 0; i < n; ++i)
    {
        const CString path(plat::utf8ToWide(entries[static_cast<size_t>(i)].string()));
        CString text;
        text.Format(L"%d %s", m_nPhotosLoaded, path.GetString());
        // Asked before the entry is handled, so a stop leaves that entry out. With 4 entries the
        // values are 0, 25, 50 and 75, and a subfolder counts from 0 again over its own entries.
        if (progress && !progress(i * 100 / n, text))
        {
            completed = false;
            break;
        }
        if (fs::is_directory(entries[static_cast<size_t>(i)], ec))
        {
            // A false from below is a stop, and passing it up ends the outer folders' loops as
            // well.
            if (recursive && !addFolderOnce(path, true, progress, visited))
            {
                completed = false;
                break;
            }
        }
        else
            addPhoto(path);
    }
    return completed;
}

void CPhotoManager::loadFromProject()
{
    // Clearing comes before the document check, so without a document the manager ends up empty
    // rather than showing the previous project.
    clearAll();
    hxlDoc_C* doc = m_fnDoc();
    if (!doc)
        return;
    // The first point a record is tagged to is its place mark and gives its position.
    auto firstPoi = [](hxlFile_C* record) {
        utList_C pois;
        record->listPOIs(pois);
        return pois.headPosition() ? static_cast<hxlPOI_C*>(pois.headPosition()->item) : nullptr;
    };
    utList_C photos;
    hxlListFiles(doc, photos, hxlFile_C::kindPhoto);
    for (utListNode_S* pos = photos.headPosition(); pos;)
    {
        auto* record = static_cast<hxlFile_C*>(photos.getNext(pos));
        auto photo = std::make_unique<CPhoto>(record->getPath(), m_nTimeOffset, m_nTimeOffset2, record, doc,
                                              m_pImageCodec);
        // An unreadable file only leaves its photo out of the list; the record stays in the
        // project.
        if (!photo->hasExif())
            continue;
        photo->setCaption(record->getCaption());
        if (hxlPOI_C* poi = firstPoi(record))
        {
            // Bound as not by hand, so the next match may place the photo elsewhere. setPosition
            // also marks the position as changed, so writeAllPositions will write the place mark's
            // position into the photo file.
            photo->setPlaceMark(poi, false);
            photo->setPosition(poi->getLatitude(), poi->getLongitude(), poi->getAltitude());
        }
        saveThumbnail(insertPhoto(std::move(photo)));
    }
    utList_C media;
    hxlListFiles(doc, media, hxlFile_C::kindMedia);
    for (utListNode_S* pos = media.headPosition(); pos;)
    {
        auto* record = static_cast<hxlFile_C*>(media.getNext(pos));
        auto item = std::make_unique<CMediaItem>(record->getPath(), m_nTimeOffset, m_nTimeOffset2, record, doc);
        if (!item->isMediaFile())
            continue;
        if (hxlPOI_C* poi = firstPoi(record))
        {
            item->setPlaceMark(poi);
            item->setPosition(poi->getLatitude(), poi->getLongitude(), poi->getAltitude());
        }
        insertMediaItem(std::move(item));
    }
    sortPhotos();
    m_photos.setCursor(m_photos.first());
    m_media.setCursor(m_media.first());
}

// Deletes a place mark that was made automatically and has no files attached any more; other
// points are left alone. With `broadcast`, listeners learn the id of the deleted point.
void CPhotoManager::dropEmptyAutoPlaceMark(hxlPOI_C* poi, bool broadcast)
{
    utList_C files;
    if (!poi || poi->isDeleted() || poi->getAttachedFiles(files, 0) > 0 || !isAutoBound(poi))
        return;
    // Read before the deletion, since the point must not be used after it.
    const int id = static_cast<int>(poi->getId());
    if (hxlDeleteObject(poi) && broadcast)
    {
        int data[2] = {4, id};
        getToolNotifyRegistry().broadcast(m_nNotifyId, NOTIFY_TOOL_PHOTOS, data);
    }
}

void CPhotoManager::removePhoto(CPhoto* photo)
{
    if (!photo)
        return;
    // Fetched now because the photo is gone by the time the place mark is looked at.
    hxlPOI_C* poi = photo->getPlaceMark();
    m_pathMap.erase(photo->getSourcePath().str());
    std::unique_ptr<CPhoto> taken = m_photos.take(photo);
    if (!taken)
        return;
    // The record goes before the place mark is checked, because dropEmptyAutoPlaceMark keeps a
    // point that still has files attached. The caller's photo pointer is dead from here on.
    hxlDeleteFileRecord(taken->getFileRecord());
    taken.reset();
    dropEmptyAutoPlaceMark(poi, true);
}

// Follows the steps of removePhoto, but a place mark deleted along with the item is not broadcast.
void CPhotoManager::removeMediaItem(CMediaItem* item)
{
    if (!item)
        return;
    hxlPOI_C* poi = item->getPlaceMark();
    std::unique_ptr<CMediaItem> taken = m_media.take(item);
    if (!taken)
        return;
    hxlDeleteFileRecord(taken->getFileRecord());
    taken.reset();
    dropEmptyAutoPlaceMark(poi, false);
}

// Only the objects go: a photo's destructor unhooks it from its record and the record stays in the
// project, so loadFromProject can build it again. The map's pointers lead into the list, so both
// are emptied together.
void CPhotoManager::clearPhotos()
{
    m_photos.clear();
    m_pathMap.clear();
    m_bUnsorted = false;
}

void CPhotoManager::clearMediaItems()
{
    m_media.clear();
    m_bUnsorted = false;
}

void CPhotoManager::clearAll()
{
    clearPhotos();
    clearMediaItems();
}

// Kept for photos added later and passed to those already held. The taken time itself doesn't
// change: an offset of 60 makes getAdjustedTime 36000000000 units later, which shows in the track
// match at its next run.
void CPhotoManager::setTimeOffset(int minutes)
{
    m_nTimeOffset = minutes;
    for (CPhoto* p = m_photos.first(); p; p = p->m_pNext)
        p->setTimeOffset(minutes);
}

// Affects only the shown texts, which use the first offset minus this one: 120 and 60 show the
// time moved by 60 minutes. getAdjustedTime, and with it the match, ignores it.
void CPhotoManager::setTimeOffset2(int minutes)
{
    m_nTimeOffset2 = minutes;
    for (CPhoto* p = m_photos.first(); p; p = p->m_pNext)
        p->setTimeOffset2(minutes);
}

// Adds to what `models` already holds without repeating a name, and returns the size of the whole
// vector. Photos without a model name are skipped.
int CPhotoManager::listCameraModels(std::vector<CString>& models)
{
    for (CPhoto* p = firstPhoto(); p; p = p->m_pNext)
        if (!p->getCameraModel().IsEmpty() &&
            std::find(models.begin(), models.end(), p->getCameraModel()) == models.end())
            models.push_back(p->getCameraModel());
    return static_cast<int>(models.size());
}

// An empty model selects the photos that have no model name. The returned count includes entries
// the list held before.
int CPhotoManager::photosOfCameraModel(utList_C& list, const CString& model)
{
    for (CPhoto* p = firstPhoto(); p; p = p->m_pNext)
        if (p->getCameraModel() == model)
            list.pushBack(p);
    return list.count();
}

// Lists the place marks of the given photos first, then the project's points that were not made
// automatically. Photos at A, A and B with hand-made points B and C give A, B, C. Entries already
// in `placeMarks` are not checked for repeats.
void CPhotoManager::collectPlaceMarks(const utList_C& photos, utList_C& placeMarks)
{
    std::vector<hxlPOI_C*> seen;
    auto add = [&](hxlPOI_C* poi) {
        if (poi && std::find(seen.begin(), seen.end(), poi) == seen.end())
        {
            seen.push_back(poi);
            placeMarks.pushBack(poi);
        }
    };
    for (utListNode_S* pos = photos.headPosition(); pos;)
        add(static_cast<CPhoto*>(photos.getNext(pos))->getPlaceMark());
    hxlDoc_C* doc = m_fnDoc();
    if (!doc)
        return;
    utList_C pois;
    doc->listPOIs(pois, nullptr, zqGeoBox_C());
    for (utListNode_S* pos = pois.headPosition(); pos;)
    {
        auto* poi = static_cast<hxlPOI_C*>(pois.getNext(pos));
        if (!isAutoBound(poi))
            add(poi);
    }
}

// Runs the step on each photo in turn. A failed step only adds the photo's name to `failed`; the
// walk ends early, with false, only when the progress callback asks for it, and by then the
// current photo has been done.
bool CPhotoManager::walkPhotos(const std::vector<CPhoto*>& photos, const std::function<bool(CPhoto*)>& step,
                               const Progress_T& progress, std::vector<CString>* failed)
{
    int done = 0;
    for (CPhoto* p : photos)
    {
        if (!step(p) && failed)
            failed->push_back(p->getName());
        ++done;
        if (progress && !progress(m_photos.count() > 0 ? done * 100 / m_photos.count() : 100, p->getName()))
            return false;
    }
    return true;
}

// False means a zero span, with nothing touched. A stop by the progress callback still returns
// true, and the photos handled before it keep their new times, in their files too.
bool CPhotoManager::shiftPhotoTimes(const utList_C& photos, bool forward, int days, int hours, int minutes,
                                    int seconds, const Progress_T& progress, std::vector<CString>* failed)
{
    const int64_t span = shiftSpan(forward, days, hours, minutes, seconds);
    if (span == 0)
        return false;
    std::vector<CPhoto*> list;
    for (utListNode_S* pos = photos.headPosition(); pos;)
        list.push_back(static_cast<CPhoto*>(photos.getNext(pos)));
    walkPhotos(
        list, [span](CPhoto* p) { return p->shiftTime(span); }, progress, failed);
    // New times can change the order, so the next request for a first or last item sorts again.
    m_bUnsorted = true;
    return true;
}

bool CPhotoManager::shiftAllTimes(bool forward, int days, int hours, int minutes, int seconds,
                                  const Progress_T& progress, std::vector<CString>* failed)
{
    utList_C all;
    for (CPhoto* p = firstPhoto(); p; p = p->m_pNext)
        all.pushBack(p);
    // shiftPhotoTimes returns true even after a stop, so the wrapped callback records the stop
    // here; after one, the media items are not shifted.
    bool stopped = false;
    const bool shifted = shiftPhotoTimes(
        all, forward, days, hours, minutes, seconds,
        [&](int percent, const CString& name) {
            stopped = progress && !progress(percent, name);
            return !stopped;
        },
        failed);
    if (!shifted || stopped)
        return shifted;
    // The lists need no second flag for the media times: shiftPhotoTimes has already raised the
    // shared one.
    const int64_t span = shiftSpan(forward, days, hours, minutes, seconds);
    // Media items keep the time in the project only; their files are never changed.
    for (CMediaItem* m = m_media.first(); m; m = m->m_pNext)
        m->shiftTime(span);
    return true;
}

// A photo with no new position counts as done, since writePosition returns true for it; only
// failed writes reach `failed`.
void CPhotoManager::writeAllPositions(const Progress_T& progress, std::vector<CString>* failed)
{
    sortPhotos();
    walkPhotos(
        m_photos.items(), [](CPhoto* p) { return p->writePosition(); }, progress, failed);
}

// Runs in a fixed order: forget old matches, match times to track points, delete the automatic
// place marks, then place the items again. Placing must come last, because it looks for nearby
// points and would otherwise bind items to marks about to be deleted.
void CPhotoManager::matchPhotosToTracks()
{
    m_bUnsorted = true;
    sortPhotos();
    for (CPhoto* p = m_photos.first(); p; p = p->m_pNext)
    {
        // Done before the document check, so that no item keeps a pointer to a track point of an
        // earlier run when there is no open project.
        p->setMatchedWayPoint(nullptr);
        p->clearPlaceMarkTexts();
    }
    for (CMediaItem* m = m_media.first(); m; m = m->m_pNext)
        m->setMatchedWayPoint(nullptr);
    hxlDoc_C* doc = m_fnDoc();
    if (!doc || !doc->isOpen())
        return;

    const std::vector<PhotoPointEntry_S> table =
        m_fnTracks ? buildPhotoPointTable(m_fnTracks()) : buildPhotoPointTable(doc);
    // Holds the times alone in the table's order, so an index returned by the matching also picks
    // the point in `table`.
    std::vector<uint64_t> tableTimes;
    tableTimes.reserve(table.size());
    for (const PhotoPointEntry_S& e : table)
        tableTimes.push_back(e.time);
    const uint64_t window = static_cast<uint64_t>(m_nMatchMinutes) * kFileTimeMinute;
    const std::vector<CPhoto*> photos = m_photos.items();
    const std::vector<CMediaItem*> media = m_media.items();
    std::vector<uint64_t> times;
    // A time too small to be real becomes 0 without the offset; a negative offset on a time of 0
    // would wrap round to a huge unsigned value.
    for (CPhoto* p : photos)
        times.push_back(p->getTime() < kNoPhotoTimeBelow ? 0 : p->getAdjustedTime());
    // Parallel to `photos`; a negative entry means that no track point was matched.
    std::vector<int> matches = matchTimesToTable(tableTimes, times, window);
    for (size_t i = 0; i < photos.size(); ++i)
        if (matches[i] >= 0)
            photos[i]->setMatchedWayPoint(table[static_cast<size_t>(matches[i])].point);
    times.clear();
    // Media items are matched by their plain time; the photo offset is not applied.
    for (CMediaItem* m : media)
        times.push_back(m->getTime());
    matches = matchTimesToTable(tableTimes, times, window);
    for (size_t i = 0; i < media.size(); ++i)
        if (matches[i] >= 0)
            media[i]->setMatchedWayPoint(table[static_cast<size_t>(matches[i])].point);

    // The automatic place marks go; a photo bound to one keeps its texts for the next one.
    utList_C pois;
    // The points are gathered in a list of their own, so deleting them below doesn't disturb the
    // document while it is being walked.
    doc->listPOIs(pois, nullptr, zqGeoBox_C());
    for (utListNode_S* pos = pois.headPosition(); pos;)
    {
        auto* poi = static_cast<hxlPOI_C*>(pois.getNext(pos));
        // A point made automatically but later bound by hand carries both marks and is kept.
        if (poi->isDeleted() || !isAutoBound(poi) || isManualBound(poi))
            continue;
        for (CPhoto* p : photos)
            if (p->getPlaceMark() == poi && !p->isBoundByHand())
            {
                copyPlaceMarkToPhoto(poi, p);
                // One photo is enough to carry the texts; handing them to more could give several
                // new place marks the same name.
                break;
            }
        // Photos and media items let go of the point before it is deleted, or they would keep
        // pointers to a dead object.
        for (CPhoto* p : photos)
            if (p->getPlaceMark() == poi)
                p->setPlaceMark(nullptr, false);
        for (CMediaItem* m : media)
            if (m->getPlaceMark() == poi)
                m->setPlaceMark(nullptr);
        hxlDeleteObject(poi);
    }
    // Placed one after another, so a later photo can join the mark an earlier one has just made.
    // Media items follow and can join the photos' marks.
    for (CPhoto* p : photos)
        if (!p->isBoundByHand())
            placePhoto(p);
    for (CMediaItem* m : media)
        placeMediaItem(m);
}

// A track source that was set takes the place of the project's own lines. Without one, a missing
// or closed document gives an empty result.
std::vector<hxlLine_C*> CPhotoManager::getTrackLines() const
{
    if (m_fnTracks)
        return m_fnTracks();
    std::vector<hxlLine_C*> lines;
    hxlDoc_C* doc = m_fnDoc();
    if (!doc || !doc->isOpen())
        return lines;
    utList_C list;
    doc->listLines(list, nullptr, true);
    for (utListNode_S* pos = list.headPosition(); pos;)
        lines.push_back(static_cast<hxlLine_C*>(list.getNext(pos)));
    return lines;
}

hxlPOI_C* CPhotoManager::findNearPOI(hxlDoc_C* doc, double latitude, double longitude) const
{
    const double half = m_nPlaceRadius / 2000.0;
    zqGeoBox_C box;
    box.setRange(longitude - half, latitude - half, longitude + half, latitude + half);
    utList_C pois;
    doc->listPOIs(pois, nullptr, box);
    hxlPOI_C* best = nullptr;
    double bestKm = m_nPlaceRadius / 1000.0;
    for (utListNode_S* pos = pois.headPosition(); pos;)
    {
        auto* poi = static_cast<hxlPOI_C*>(pois.getNext(pos));
        // The geo helpers take longitude first, unlike this method's own parameters; swapped
        // arguments would still compile.
        const double km = greatCircleKm(longitude, latitude, poi->getLongitude(), poi->getLatitude());
        // Strictly less: a point exactly at the radius is not taken, and of two equally near
        // points the first listed wins.
        if (km < bestKm)
        {
            bestKm = km;
            best = poi;
        }
    }
    return best;
}

hxlPOI_C* CPhotoManager::makePlaceMark(hxlDoc_C* doc, const CString& name, double latitude, double longitude,
                                       double altitude, hxlWayPoint_C* matched)
{
    hxlPOI_C* poi = hxlCreatePOI(doc, name, getPlaceMarkType(doc), zqIntPoint_C(0, 0),
                                 zqGeoPoint_C(longitude, latitude, altitude), doc->getGlobalMap(), false);
    if (!poi)
        return nullptr;
    // The mark lets a later match run delete and rebuild this point; without it the point would
    // count as the user's own.
    setAutoBind(doc, poi);
    // A via point can only join a line of this project; a recorded track in a project file of
    // its own keeps no reference to a point of interest here.
    if (matched && matched->getDb() == doc->getDb())
        hxlInsertViaPoint(doc, matched->getLine(), name, poi, matched, nullptr, 0);
    return poi;
}

// Needs an open document, which matchPhotosToTracks has checked. A matched track point goes before
// the position stored in the file; with neither, the photo ends up without a place mark. A
// position that came only from an earlier match and was never written to the file doesn't count as
// stored.
void CPhotoManager::placePhoto(CPhoto* photo)
{
    photo->setPlaceMark(nullptr, false);
    hxlDoc_C* doc = m_fnDoc();
    hxlWayPoint_C* matched = photo->getMatchedWayPoint();
    double lat = 0, lon = 0, alt = 0;
    if (matched)
    {
        lat = matched->getLatitude();
        lon = matched->getLongitude();
        alt = matched->getAltitude();
    }
    else if (!photo->hasStoredPosition() || !photo->getPosition(&lat, &lon, &alt))
        return;
    hxlPOI_C* poi = findNearPOI(doc, lat, lon);
    if (!poi)
    {
        // Texts saved from a deleted automatic mark come back here, so a name the user gave it
        // survives a new match.
        const CString name =
            photo->getPlaceMarkName().IsEmpty() ? photo->getName() : photo->getPlaceMarkName();
        poi = makePlaceMark(doc, name, lat, lon, alt, matched);
        if (!poi)
            return;
        // Starts as the photo's time and is replaced only when the matched point has a GPS log;
        // the point takes it as two 32-bit halves.
        uint64_t t = photo->getTime();
        gpsTimeOf(matched, &t);
        poi->setTime(static_cast<uint32_t>(t >> 32), static_cast<uint32_t>(t));
        if (!photo->getPlaceMarkDescription().IsEmpty())
            setPlaceMarkDescription(poi, photo->getPlaceMarkDescription());
        setPlaceMarkIcon(hxlGetOwnStyle(doc, poi), false);
    }
    // The photo takes the exact coordinates found above, not those of a nearby mark it joined.
    // This flags the position as changed, to be written by writeAllPositions.
    photo->setPlaceMark(poi, false);
    photo->setPosition(lat, lon, alt);
}

// Works like placePhoto, except that any position the item already has will do when no track point
// matches, including one set by an earlier run or by loadFromProject.
void CPhotoManager::placeMediaItem(CMediaItem* item)
{
    item->setPlaceMark(nullptr);
    hxlDoc_C* doc = m_fnDoc();
    hxlWayPoint_C* matched = item->getMatchedWayPoint();
    double lat = 0, lon = 0, alt = 0;
    if (matched)
    {
        lat = matched->getLatitude();
        lon = matched->getLongitude();
        alt = matched->getAltitude();
    }
    else if (!item->getPosition(&lat, &lon, &alt))
        return;
    hxlPOI_C* poi = findNearPOI(doc, lat, lon);
    if (poi)
    {
        // A mark already there switches to the media icon when a media item joins it; placePhoto
        // leaves the icon of a mark it joins as it is.
        if (hxlStyle_C* style = poi->getStyle())
            setPlaceMarkIcon(style, true);
    }
    else
    {
        poi = makePlaceMark(doc, item->getName(), lat, lon, alt, matched);
        if (!poi)
            return;
        setPlaceMarkIcon(hxlGetOwnStyle(doc, poi), true);
    }
    item->setPlaceMark(poi);
    item->setPosition(lat, lon, alt);
}

void CPhotoManager::setPlaceMarkIcon(hxlStyle_C* style, bool media)
{
    const CString pool = media ? L"media" : L"camera";
    auto it = m_iconNames.find(pool.str());
    // A found name is kept for later calls, while an empty one is asked for again each time, so an
    // icon that turns up later is still used.
    if (it == m_iconNames.end() || it->second.IsEmpty())
        it = m_iconNames.insert_or_assign(pool.str(), m_fnIcon(pool)).first;
    if (style && !it->second.IsEmpty())
        style->setIconName(it->second + L".png");
}

// Draws into the photos' source files. The thumbnail is made again only after a successful stamp,
// and trouble with it doesn't put the photo among the failed ones.
void CPhotoManager::stampAllPhotos(bool withTime, bool withPosition, const Progress_T& progress,
                                   std::vector<CString>* failed)
{
    sortPhotos();
    walkPhotos(
        m_photos.items(),
        [&](CPhoto* p) {
            if (!p->stampText(withTime, withPosition))
                return false;
            saveThumbnail(p);
            return true;
        },
        progress, failed);
}

// Takes the codes of CPhoto::rotate, 13 and 15; any other value returns false. The source file
// stays as it is, and the new thumbnail comes from the turned working copy.
bool CPhotoManager::rotatePhoto(CPhoto* photo, int direction)
{
    if (!photo || !photo->rotate(direction))
        return false;
    saveThumbnail(photo);
    return true;
}

void CPhotoManager::storeCaptions()
{
    for (CPhoto* p = m_photos.first(); p; p = p->m_pNext)
        if (hxlFile_C* record = p->getFileRecord())
            record->setCaption(p->getCaption());
}

bool CPhotoManager::preparePhotoFiles(const CString& folder, int maxSize, const std::vector<CPhoto*>& photos,
                                      const Progress_T& progress, bool thumbnails, int thumbnailSize)
{
    storeCaptions();
    const int n = static_cast<int>(photos.size());
    int count = 0;
    for (CPhoto* p : photos)
    {
        ++count;
        CString text;
        text.Format(L"Preparing %s", p->getName().GetString());
        // Asked before the photo is written, with that photo already counted: 4 photos give 25,
        // 50, 75 and 100. A stop leaves the files written so far in the folder.
        if (progress && !progress(count * 100 / n, text))
            return false;
        // Without a record the export name is empty, so there would be no file name to write to.
        if (!p->getFileRecord())
            continue;
        // Record 12 becomes "p12.jpg" and its small version "t12.jpg", both made from the working
        // picture, so a turn made in the program shows in the export.
        p->saveResized(folder + L"/" + p->getExportName(L"p"), maxSize);
        if (thumbnails)
            p->saveResized(folder + L"/" + p->getExportName(L"t"), thumbnailSize);
    }
    return true;
}
