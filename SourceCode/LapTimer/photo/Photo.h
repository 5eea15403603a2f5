#pragma once
// One photo of the open project: a JPEG or TIFF file whose tags give the moment it was taken
// and, when the camera recorded one, the place. Bound to a kind-5 file record so points of
// interest can list it and exports can name its copies by the record's id.
//
// Tags are read from the file by the tag library and, when that finds no date, through the
// outside tag tool (photoTagTool) on a private copy; the user's file is never handed to the
// tool directly. Tag writes never re-encode the picture.

#include "ExifTextReader.h"
#include "ItemPosition.h"
#include "Platform/mfc/CString.h"

#include <cstdint>
#include <functional>
#include <vector>

class CExifToolRunner;
class hxlDoc_C;
class hxlFile_C;
class hxlImageCodec_V;
class hxlPOI_C;
class hxlWayPoint_C;

// The tag tool photos use; set once at start-up (tests point it at a stand-in).
CExifToolRunner& photoTagTool();

// Moves a rewritten file over the user's file (rename within its folder); tests put a failing
// one in.
using PhotoFileReplacer_T = bool (*)(const CString& from, const CString& to);
void setPhotoFileReplacer(PhotoFileReplacer_T replacer);

class CPhoto
{
public:
    // Reads the tags; when that worked the photo is bound to `record`, or to a new kind-5 file
    // record of `doc` when no record is given. Its pictures are read through `codec` (not owned;
    // null: no picture is read, so no thumbnail, scaled copy, TIFF turn or stamp).
    CPhoto(const CString& path, int timeOffset, int timeOffset2, hxlFile_C* record, hxlDoc_C* doc,
           hxlImageCodec_V* codec = nullptr);
    virtual ~CPhoto();
    CPhoto(const CPhoto&) = delete;
    CPhoto& operator=(const CPhoto&) = delete;

    bool readExif(const CString& path);

    // prefix + the file record's id + ".jpg"; empty without a record.
    CString getExportName(const wchar_t* prefix) const;
    uint64_t getAdjustedTime() const;
    CString getTimeText() const;
    CString getDateText() const;
    void setCaption(const CString& caption);
    const CString& getCaption() const { return m_strCaption; }
    void setName(const CString& name) { m_strName = name; }
    void setPosition(double latitude, double longitude, double altitude);
    bool getPosition(double* latitude, double* longitude, double* altitude) const;
    // Binds the photo to a place mark (exclusively) or unbinds it for null; a place mark bound
    // by hand is marked so the geotagging leaves it alone.
    void setPlaceMark(hxlPOI_C* poi, bool byHand);
    // Writes a position set since the last write into the source file; true when written or
    // when there was nothing to write.
    bool writePosition();
    // Moves the photo time by the span (100-ns units) and writes it into the source file; the
    // time changes only when the file was written.
    bool shiftTime(int64_t span);
    // 13 turns a quarter clockwise, 15 counter-clockwise: a lossless turn of a JPEG or TIFF into
    // a copy of the photo's own, which becomes the working file. False for other pictures.
    bool rotate(int transform);
    // Turns the picture upright by its orientation tag (6 and 8).
    void autoRotate();
    // Draws the date and time and/or the position into the source file; the first unstamped
    // file is kept beside it as "<source>_original".
    bool stampText(bool withTime, bool withPosition);
    // The working picture 120 pixels high as JPEG, through the photo's image codec.
    bool saveThumbnail(const CString& path) const
    {
        return saveScaled(m_pCodec, m_strWorkingPath, path, 0, 120);
    }
    // A copy whose longer side is at most maxSide, with the photo's tags; 0 copies the file.
    bool saveResized(const CString& path, int maxSide) const
    {
        return saveResizedFile(m_pCodec, m_strWorkingPath, path, maxSide);
    }
    // The same from a picture file, for work that must not touch the photo itself.
    static bool saveResizedFile(hxlImageCodec_V* codec, const CString& source, const CString& path,
                                int maxSide);
    // The photo's place on a social site, kept as the text properties "fbID", "fbSrc" and
    // "fbThumb" of its file record. False without a record (set) or unless all three exist (get).
    bool setSocialLinks(const CString& id, const CString& source, const CString& thumbnail);
    bool getSocialLinks(CString& id, CString& source, CString& thumbnail) const;
    // Tag writes through the outside tool only (no library fallback).
    void setToolOnly(bool toolOnly) { m_bToolOnly = toolOnly; }

    uint64_t getTime() const { return m_nTime; }
    const CString& getName() const { return m_strName; }
    const CString& getSourcePath() const { return m_strSourcePath; }
    const CString& getWorkingPath() const { return m_strWorkingPath; }
    const CString& getCameraModel() const { return m_camera.model; }
    const PhotoCamera_S& getCamera() const { return m_camera; }
    hxlFile_C* getFileRecord() const { return m_pFileRecord; }
    bool hasExif() const { return m_bHasExif; }
    bool hasStoredPosition() const { return m_bPositionStored; }
    bool isPositionChanged() const { return m_bPositionChanged; }
    int getOrientation() const { return m_nOrientation; }
    hxlWayPoint_C* getMatchedWayPoint() const { return m_pMatched; }
    void setMatchedWayPoint(hxlWayPoint_C* point) { m_pMatched = point; }
    bool isBoundByHand() const { return m_bBoundByHand; }
    hxlPOI_C* getPlaceMark() const { return m_pPlaceMark; }
    const CString& getPlaceMarkName() const { return m_strPlaceMarkName; }
    const CString& getPlaceMarkDescription() const { return m_strPlaceMarkDescription; }
    void setPlaceMarkTexts(const CString& name, const CString& description)
    {
        m_strPlaceMarkName = name;
        m_strPlaceMarkDescription = description;
    }
    void clearPlaceMarkTexts() { setPlaceMarkTexts(CString(), CString()); }
    void setTimeOffset(int minutes) { m_nTimeOffset = minutes; }
    void setTimeOffset2(int minutes) { m_nTimeOffset2 = minutes; }

    CPhoto* m_pNext = nullptr;
    CPhoto* m_pPrev = nullptr;

private:
    bool readExifLibrary(const CString& path);
    bool readExifTool(const CString& path);
    // `write` changes a private copy (in the given folder), which then replaces the source file
    // in one rename, so a failure at any step leaves the user's file as it was.
    bool rewriteCopy(const std::function<bool(const CString& copy, const CString& folder)>& write);
    bool rewriteWithTool(const std::vector<CString>& options);
    // Scaled to the height when one is given, else to the longest side; JPEG unless the source
    // is TIFF (a thumbnail is always JPEG).
    static bool saveScaled(hxlImageCodec_V* codec, const CString& source, const CString& path, int maxSide,
                           int height);
    CString ownFolder();

    hxlImageCodec_V* m_pCodec = nullptr;
    CString m_strOwnFolder; // turned copies; removed with the photo
    int m_nTurns = 0;
    bool m_bToolOnly = false;

    CString m_strWorkingPath;
    CString m_strName;
    CString m_strSourcePath;
    uint64_t m_nTime = 0;
    ItemPosition_S m_position;
    hxlPOI_C* m_pPlaceMark = nullptr;
    bool m_bPositionStored = false;
    bool m_bPositionChanged = false;
    hxlFile_C* m_pFileRecord = nullptr;
    int m_nOrientation = 0;
    PhotoCamera_S m_camera;
    int m_nTimeOffset;
    int m_nTimeOffset2;
    CString m_strCaption;
    bool m_bHasExif = false;
    hxlWayPoint_C* m_pMatched = nullptr;
    bool m_bBoundByHand = false;
    CString m_strPlaceMarkName;
    CString m_strPlaceMarkDescription;
};

// The photo bound to the first photo file record attached to the point, or null.
CPhoto* getPhotoOfPoi(const hxlPOI_C* poi);
