/*
 * Models one sound or video file with its name, time and position, recognised by its extension
 * alone. The constructor links the item and a file record of the document both ways: the item
 * keeps the record, and the record holds the item as its runtime object. getMediaOfPoi() uses that
 * link to get from a place mark back to the item.
 */
#include "MediaItem.h"

#include "PhotoTimeText.h"
#include "hxlFile.h"
#include "hxlPOI.h"

namespace
{
const wchar_t* const kMediaExtensions[] = {L"asx", L"wax", L"m3u",  L"wpl",  L"wvx", L"wmx", L"dvr-ms",
                                           L"mid", L"rmi", L"midi", L"mpge", L"mpg", L"mlv", L"mp2",
                                           L"mpa", L"wav", L"snd",  L"au",   L"aif", L"asf", L"wm",
                                           L"wma", L"wmv", L"avi",  L"mov",  L"mp4"};

// Everything after the last dot of the file's own name.
CString extensionOf(const CString& path)
{
    const int dot = path.ReverseFind(L'.');
    // A path with neither dot nor slash compares -1 with -1 and gives an empty extension.
    return dot > path.ReverseFind(L'/') ? path.Mid(dot + 1) : CString();
}
} // namespace

CMediaItem::CMediaItem(const CString& path, int timeOffset, int timeOffset2, hxlFile_C* record, hxlDoc_C* doc)
    : m_strPath(path), m_strExt(extensionOf(path)), m_nTimeOffset(timeOffset), m_nTimeOffset2(timeOffset2)
{
    // For other extensions the item stays without name, time and record, so isMediaFile() tells
    // whether it can be used.
    if (!isMediaFile())
        return;
    m_nTime = readFileWriteTime(path);
    m_strName = path.Mid(path.ReverseFind(L'/') + 1);
    // A record passed in is reused; only without one is a new record created in the document.
    m_pFileRecord =
        record ? record : hxlCreateFile(doc, m_strName, m_strPath, hxlFile_C::kindMedia, nullptr, nullptr);
    if (m_pFileRecord)
        m_pFileRecord->setRuntimeObject(this);
}

CMediaItem::~CMediaItem()
{
    // The record outlives the item; it must not point at it any more.
    if (m_pFileRecord && m_pFileRecord->getRuntimeObject() == this)
        m_pFileRecord->setRuntimeObject(nullptr);
}

bool CMediaItem::isMediaFile() const
{
    for (const wchar_t* ext : kMediaExtensions)
        if (m_strExt.CompareNoCase(ext) == 0)
            return true;
    return false;
}

bool CMediaItem::isVideo() const
{
    return m_strExt.CompareNoCase(L"mov") == 0 || m_strExt.CompareNoCase(L"mp4") == 0;
}

bool CMediaItem::shiftTime(int64_t span)
{
    // A negative span works through unsigned wrap-around: 100 plus the converted -30 gives 70.
    m_nTime += static_cast<uint64_t>(span);
    return true;
}

CString CMediaItem::getTimeText() const
{
    return formatFileTimeText(m_nTime, -m_nTimeOffset2, false);
}

CString CMediaItem::getDateText() const
{
    return formatFileTimeText(m_nTime, -m_nTimeOffset2, true);
}

// A null poi removes the mark. The record's tags are kept in step with the pointer; an item
// without a record only stores the pointer.
void CMediaItem::setPlaceMark(hxlPOI_C* poi)
{
    m_pPlaceMark = poi;
    if (!m_pFileRecord)
        return;
    if (poi)
        m_pFileRecord->tagToPOI(poi, true);
    else
        m_pFileRecord->untagPOI(nullptr);
}

void CMediaItem::setPosition(double latitude, double longitude, double altitude)
{
    m_position.set(latitude, longitude, altitude);
}

bool CMediaItem::getPosition(double* latitude, double* longitude, double* altitude) const
{
    return m_position.get(latitude, longitude, altitude);
}

CMediaItem* getMediaOfPoi(const hxlPOI_C* poi)
{
    // The cast is unchecked, so a kindMedia record may carry nothing but a CMediaItem as its
    // runtime object.
    return static_cast<CMediaItem*>(hxlRuntimeObjectOfPoi(poi, hxlFile_C::kindMedia));
}
