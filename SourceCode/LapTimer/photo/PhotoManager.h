#pragma once
// The keeper of the open project's photos and media items: two time-ordered lists with a cursor
// each, a map from source path to photo, loading from the project's file records or a folder,
// removal, and the geotagging that matches the items to the recorded tracks and gives them
// place marks. Used on one thread at a time.

#include "ItemChain.h"

#include "Platform/mfc/CString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class CMediaItem;
class CPhoto;
class hxlDoc_C;
class hxlImageCodec_V;
class hxlLine_C;
class hxlPOI_C;
class hxlStyle_C;
class hxlWayPoint_C;
class utList_C;

// Code of the tool registry the geotagging answers: data is an int array, {1} to run it, {4, id}
// when the manager deleted the automatic place mark id.
constexpr unsigned NOTIFY_TOOL_PHOTOS = 12;

class CPhotoManager
{
public:
    // percent, text; false asks the operation to stop.
    using Progress_T = std::function<bool(int, const CString&)>;
    // The project document the manager works on (null when none is open).
    using DocSource_T = std::function<hxlDoc_C*()>;
    // An icon's file name in the project for a pool icon name ("camera", "media"), brought into
    // the project when needed; empty when there is none.
    using IconSource_T = std::function<CString(const CString&)>;
    // The recorded tracks the geotagging matches against; they may lie in other project files.
    using TrackSource_T = std::function<std::vector<hxlLine_C*>()>;

    explicit CPhotoManager(DocSource_T docSource, IconSource_T iconSource = {});
    virtual ~CPhotoManager();
    CPhotoManager(const CPhotoManager&) = delete;
    CPhotoManager& operator=(const CPhotoManager&) = delete;

    static CPhotoManager& getInstance();

    int getPhotoCount() const { return m_photos.count(); }
    int getMediaCount() const { return m_media.count(); }
    CPhoto* firstPhoto();
    CPhoto* lastPhoto();
    CMediaItem* firstMediaItem();
    CMediaItem* lastMediaItem();
    CPhoto* getCurrentPhoto() const { return m_photos.cursor(); }
    void setCurrentPhoto(CPhoto* photo) { m_photos.setCursor(photo); }
    CMediaItem* getCurrentMediaItem() const { return m_media.cursor(); }
    void setCurrentMediaItem(CMediaItem* item) { m_media.setCursor(item); }
    CPhoto* findPhoto(const CString& path) const;
    int photosOfPlaceMark(const hxlPOI_C* poi, utList_C& list) const;

    // The photo of that path (the one already held, or a new one); a file without readable tags
    // is offered to the media list instead and gives null. A JPEG or TIFF whose tags cannot be
    // read, or a file named as one that holds no picture, is noted for takeUnreadablePhotos.
    CPhoto* addPhoto(const CString& path);
    // The pictures addPhoto could not read since the last call, for the caller to name.
    std::vector<CString> takeUnreadablePhotos();
    void addMediaItem(const CString& path);
    // The folder's entries in name order, sub-folders only when recursive; progress i * 100 / n
    // before entry i with "<photos added so far> <path>". False when the progress asked to stop.
    // Each real folder is visited once, so links that loop back add nothing twice.
    bool addFolder(const CString& folder, bool recursive, const Progress_T& progress);
    // Both lists afresh from the project's file records. A record whose file cannot be read now
    // is kept (its drive may only be unmounted); it just gets no item.
    void loadFromProject();
    void removePhoto(CPhoto* photo);
    void removeMediaItem(CMediaItem* item);
    void clearPhotos();
    void clearMediaItems();
    void clearAll();
    void sortPhotos();
    void sortMediaItems();

    // Distinct non-empty camera models in photo order; their count.
    int listCameraModels(std::vector<CString>& models);
    int photosOfCameraModel(utList_C& list, const CString& model);
    // The place marks of the photos of the list, then every point of interest of the project
    // that is not an automatic place mark, each once.
    void collectPlaceMarks(const utList_C& photos, utList_C& placeMarks);

    // Moves every photo's time (written into its file) and every media item's time by the
    // span the amounts give, backwards unless forward. False, with nothing changed, for a zero
    // span. Progress names each photo done at done * 100 / photo count; false stops the walk.
    // The names of photos whose file could not be written go to `failed`, for the caller to
    // report once.
    bool shiftAllTimes(bool forward, int days, int hours, int minutes, int seconds,
                       const Progress_T& progress, std::vector<CString>* failed);
    // The same for the photos of the list only.
    bool shiftPhotoTimes(const utList_C& photos, bool forward, int days, int hours, int minutes, int seconds,
                         const Progress_T& progress, std::vector<CString>* failed);
    // Writes every changed position into its photo's file; failures as for the time shift.
    void writeAllPositions(const Progress_T& progress, std::vector<CString>* failed);
    // Draws the date and time and/or the position into every photo's file; failures and progress
    // as for the time shift.
    void stampAllPhotos(bool withTime, bool withPosition, const Progress_T& progress, std::vector<CString>* failed);
    // 13 a quarter clockwise, 15 counter-clockwise; the thumbnail follows the turn.
    bool rotatePhoto(CPhoto* photo, int direction);
    // Stores every caption in its record, then writes each listed photo with a record into the
    // folder as "p<id>.jpg" scaled to maxSize (0: a plain copy) and, with thumbnails, as
    // "t<id>.jpg" at thumbnailSize. Progress "Preparing <name>" at count * 100 / list size;
    // false when it asked to stop.
    bool preparePhotoFiles(const CString& folder, int maxSize, const std::vector<CPhoto*>& photos,
                           const Progress_T& progress, bool thumbnails, int thumbnailSize);
    // Every photo with a file record into its record's caption.
    void storeCaptions();
    // The manager's own folder of the photos' thumbnails ("p<id>.jpg"); removed with the manager.
    const CString& getTempFolder() const { return m_strTempFolder; }
    hxlDoc_C* getDoc() const { return m_fnDoc(); }

    // Without a track source the geotagging matches against the lines of the manager's project.
    void setTrackSource(TrackSource_T source) { m_fnTracks = std::move(source); }
    // The source's lines, or every line of the project without one.
    std::vector<hxlLine_C*> getTrackLines() const;
    bool hasTrackSource() const { return static_cast<bool>(m_fnTracks); }
    void setMatchWindow(int minutes) { m_nMatchMinutes = minutes; }
    // What the photos it reads from now on read their pictures through (not owned; null: none),
    // handed by whoever opens the manager's project with the program's services.
    void setImageCodec(hxlImageCodec_V* codec) { m_pImageCodec = codec; }
    hxlImageCodec_V* imageCodec() const { return m_pImageCodec; }
    void setTimeOffset(int minutes);
    void setTimeOffset2(int minutes);
    int getNotifyId() const { return m_nNotifyId; }

    // The geotagging: matches every item to the nearest timed track point within the window,
    // replaces the automatic place marks and places every item not bound by hand.
    void matchPhotosToTracks();

private:
    // Runs `step` on each photo, reporting progress and collecting failures; false when the
    // progress asked to stop.
    bool walkPhotos(const std::vector<CPhoto*>& photos, const std::function<bool(CPhoto*)>& step,
                    const Progress_T& progress, std::vector<CString>* failed);
    static int onToolNotify(int senderId, unsigned code, void* data, void* userData);
    bool addFolderOnce(const CString& folder, bool recursive, const Progress_T& progress,
                       std::set<std::string>& visited);
    CPhoto* insertPhoto(std::unique_ptr<CPhoto> photo);
    void saveThumbnail(const CPhoto* photo) const;
    void insertMediaItem(std::unique_ptr<CMediaItem> item);
    void dropEmptyAutoPlaceMark(hxlPOI_C* poi, bool broadcast);
    void placePhoto(CPhoto* photo);
    void placeMediaItem(CMediaItem* item);
    // An existing point of interest within the reuse radius of the position, else null.
    hxlPOI_C* findNearPOI(hxlDoc_C* doc, double latitude, double longitude) const;
    hxlPOI_C* makePlaceMark(hxlDoc_C* doc, const CString& name, double latitude, double longitude,
                            double altitude, hxlWayPoint_C* matched);
    void setPlaceMarkIcon(hxlStyle_C* style, bool media);

    DocSource_T m_fnDoc;
    IconSource_T m_fnIcon;
    TrackSource_T m_fnTracks;
    hxlImageCodec_V* m_pImageCodec = nullptr;
    std::vector<CString> m_unreadable;
    CItemChain<CPhoto> m_photos;
    CItemChain<CMediaItem> m_media;
    bool m_bUnsorted = false;
    // Resolved icon names by pool name: each icon is brought in once, and one icon's name never
    // stands in for the other's.
    std::unordered_map<std::wstring, CString> m_iconNames;
    int m_nMatchMinutes = 120;
    int m_nTimeOffset = 0;
    int m_nTimeOffset2 = 0;
    int m_nNotifyId = 0;
    std::unordered_map<std::wstring, CPhoto*> m_pathMap;
    int m_nPlaceRadius = 50;
    // Photos this manager took in since it was made.
    int m_nPhotosLoaded = 0;
    CString m_strTempFolder;
};
