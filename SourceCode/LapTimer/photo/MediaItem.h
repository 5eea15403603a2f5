#pragma once
// A video, audio or playlist file of the open project beside its photos: its time is the
// file's last-write time and the file itself is never changed.

#include "ItemPosition.h"
#include "Platform/mfc/CString.h"

#include <cstdint>

class hxlDoc_C;
class hxlFile_C;
class hxlPOI_C;
class hxlWayPoint_C;

class CMediaItem
{
public:
    // A media file (isMediaFile) is bound to `record`, or to a new kind-7 file record of `doc`
    // when no record is given. Any other file gets no record and no name.
    CMediaItem(const CString& path, int timeOffset, int timeOffset2, hxlFile_C* record, hxlDoc_C* doc);
    ~CMediaItem();
    CMediaItem(const CMediaItem&) = delete;
    CMediaItem& operator=(const CMediaItem&) = delete;

    bool isMediaFile() const;
    bool isVideo() const;
    // Moves the item's time only; the file's own times stay.
    bool shiftTime(int64_t span);
    CString getTimeText() const;
    CString getDateText() const;
    // Tags the record to the point as its only point, or drops every point tag for null.
    void setPlaceMark(hxlPOI_C* poi);
    hxlPOI_C* getPlaceMark() const { return m_pPlaceMark; }
    void setPosition(double latitude, double longitude, double altitude);
    bool getPosition(double* latitude, double* longitude, double* altitude) const;
    bool hasStoredPosition() const { return m_position.known; }

    void setName(const CString& name) { m_strName = name; }
    void setFileRecord(hxlFile_C* record) { m_pFileRecord = record; }
    hxlFile_C* getFileRecord() const { return m_pFileRecord; }
    const CString& getName() const { return m_strName; }
    const CString& getPath() const { return m_strPath; }
    uint64_t getTime() const { return m_nTime; }
    int getTimeOffset() const { return m_nTimeOffset; }
    void setMatchedWayPoint(hxlWayPoint_C* point) { m_pMatched = point; }
    hxlWayPoint_C* getMatchedWayPoint() const { return m_pMatched; }

    CMediaItem* m_pNext = nullptr;
    CMediaItem* m_pPrev = nullptr;

private:
    CString m_strPath;
    CString m_strExt;
    int m_nTimeOffset;
    int m_nTimeOffset2;
    uint64_t m_nTime = 0;
    hxlFile_C* m_pFileRecord = nullptr;
    CString m_strName;
    hxlPOI_C* m_pPlaceMark = nullptr;
    ItemPosition_S m_position;
    hxlWayPoint_C* m_pMatched = nullptr;
};

// The media item bound to the first media file record attached to the point, or null.
CMediaItem* getMediaOfPoi(const hxlPOI_C* poi);
