#include "Photo.h"

#include "ExifTextReader.h"
#include "ExifToolRunner.h"
#include "JpegTurn.h"
#include "PhotoTags.h"
#include "hxlImageCodec.h"
#include "hxlImageTiles.h"
#include "PhotoTimeText.h"
#include "PlaceMarkFields.h"
#include "ShellHelpers.h"
#include "hxlDb.h"
#include "hxlFile.h"
#include "hxlFileTime.h"
#include "hxlPOI.h"
#include "hxlProp.h"

#include "Platform/Utf.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{
fs::path fsPath(const CString& path)
{
    return fs::path(plat::wideToUtf8(path.str()));
}

// Everything from the last dot of the file's own name; empty when it has none.
CString extensionWithDot(const CString& path)
{
    const int dot = path.ReverseFind(L'.');
    return dot > path.ReverseFind(L'/') + 1 ? path.Mid(dot) : CString();
}

// A rename when both lie on one file system. Across file systems the copy is written over the
// target in place (the user's file keeps its inode and rights); a failed write there is
// reported, never hidden.
bool renameOver(const CString& from, const CString& to)
{
    std::error_code ec;
    fs::rename(fsPath(from), fsPath(to), ec);
    if (!ec)
        return true;
    if (ec != std::errc::cross_device_link)
        return false;
    return fs::copy_file(fsPath(from), fsPath(to), fs::copy_options::overwrite_existing, ec) && !ec;
}

PhotoFileReplacer_T g_replaceFile = &renameOver;

CString exifDateText(uint64_t fileTime)
{
    hxlFileTime_S t{};
    t.setValue(fileTime);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    CString text;
    if (t.toDateTime(&y, &mo, &d, &h, &mi, &s, 0))
        text.Format(L"%.4d:%.2d:%.2d %.2d:%.2d:%.2d", y, mo, d, h, mi, s);
    return text;
}
} // namespace

void setPhotoFileReplacer(PhotoFileReplacer_T replacer)
{
    g_replaceFile = replacer ? replacer : &renameOver;
}

CExifToolRunner& photoTagTool()
{
    static CExifToolRunner tool;
    return tool;
}

CPhoto::CPhoto(const CString& path, int timeOffset, int timeOffset2, hxlFile_C* record, hxlDoc_C* doc,
               hxlImageCodec_V* codec)
    : m_pCodec(codec), m_strWorkingPath(path), m_strSourcePath(path), m_nTimeOffset(timeOffset),
      m_nTimeOffset2(timeOffset2)
{
    m_bHasExif = readExif(path);
    if (!m_bHasExif)
        return;
    m_strName = path.Mid(path.ReverseFind(L'/') + 1);
    m_pFileRecord =
        record ? record
               : hxlCreateFile(doc, m_strName, m_strWorkingPath, hxlFile_C::kindPhoto, nullptr, nullptr);
    if (m_pFileRecord)
        m_pFileRecord->setRuntimeObject(this);
    autoRotate();
}

CPhoto::~CPhoto()
{
    if (!m_strOwnFolder.IsEmpty())
    {
        std::error_code ec;
        fs::remove_all(fsPath(m_strOwnFolder), ec);
    }
    // The record outlives the photo; it must not point at it any more.
    if (m_pFileRecord && m_pFileRecord->getRuntimeObject() == this)
        m_pFileRecord->setRuntimeObject(nullptr);
}

bool CPhoto::readExif(const CString& path)
{
    return readExifLibrary(path) || readExifTool(path);
}

bool CPhoto::readExifLibrary(const CString& path)
{
    m_strWorkingPath = path;
    PhotoTags_S tags;
    if (!readPhotoTags(path, tags))
        return false;
    m_nTime = tags.time;
    m_bPositionStored = tags.hasPosition;
    if (tags.hasPosition)
        m_position.set(tags.latitude, tags.longitude, m_position.altitude);
    else
        m_position.known = false;
    // A camera that turned the picture itself stores it higher than wide and leaves the tag.
    if (tags.width > tags.height)
        m_nOrientation = tags.orientation;
    m_camera = tags.camera;
    return true;
}

bool CPhoto::readExifTool(const CString& path)
{
    m_strWorkingPath = path;
    // The tool works on a copy of ours in a folder of ours, so it can neither touch the user's
    // file nor be fooled by a listing somebody left beside it.
    const CString folder = makeTempWorkFolder();
    if (folder.IsEmpty())
        return false;
    const CString copy = folder + L"/photo" + extensionWithDot(path);
    std::error_code ec;
    CExifTextReader reader;
    const bool read = fs::copy_file(fsPath(path), fsPath(copy), ec) &&
                      photoTagTool().run({L"-n", L"-w", L"exif"}, {copy}, folder) && reader.readFile(copy);
    fs::remove_all(fsPath(folder), ec);
    if (!read || reader.getImageWidth() <= 0 || reader.getImageHeight() <= 0)
        return false;
    m_nTime = reader.getTime();
    m_bPositionStored = reader.hasPosition();
    if (reader.hasPosition())
        m_position.set(reader.getLatitude(), reader.getLongitude(), m_position.altitude);
    else
        m_position.known = false;
    // A camera that turned the picture itself stores it higher than wide and leaves the tag.
    if (reader.getImageWidth() > reader.getImageHeight())
        m_nOrientation = reader.getOrientation();
    m_camera = reader.getCamera();
    return true;
}

CString CPhoto::getExportName(const wchar_t* prefix) const
{
    CString name;
    if (m_pFileRecord)
        name.Format(L"%s%u.jpg", prefix, m_pFileRecord->getId());
    return name;
}

uint64_t CPhoto::getAdjustedTime() const
{
    return m_nTime + static_cast<uint64_t>(static_cast<int64_t>(m_nTimeOffset) * 600000000LL);
}

CString CPhoto::getTimeText() const
{
    return formatFileTimeText(m_nTime, static_cast<int64_t>(m_nTimeOffset) - m_nTimeOffset2, false);
}

CString CPhoto::getDateText() const
{
    return formatFileTimeText(m_nTime, static_cast<int64_t>(m_nTimeOffset) - m_nTimeOffset2, true);
}

void CPhoto::setCaption(const CString& caption)
{
    m_strCaption = caption;
    if (m_pFileRecord)
        m_pFileRecord->setCaption(caption);
}

void CPhoto::setPosition(double latitude, double longitude, double altitude)
{
    m_position.set(latitude, longitude, altitude);
    m_bPositionChanged = true;
}

bool CPhoto::getPosition(double* latitude, double* longitude, double* altitude) const
{
    return m_position.get(latitude, longitude, altitude);
}

void CPhoto::setPlaceMark(hxlPOI_C* poi, bool byHand)
{
    m_pPlaceMark = poi;
    m_bBoundByHand = byHand;
    if (!m_pFileRecord)
        return;
    if (!poi)
    {
        m_pFileRecord->untagPOI(nullptr);
        return;
    }
    m_pFileRecord->tagToPOI(poi, true);
    if (byHand && poi->getDb())
        setManualBind(poi->getDb()->getOwner(), poi);
}

namespace
{
const wchar_t* const kSocialProps[3] = {L"fbID", L"fbSrc", L"fbThumb"};
}

bool CPhoto::setSocialLinks(const CString& id, const CString& source, const CString& thumbnail)
{
    hxlDb_C* db = m_pFileRecord ? m_pFileRecord->getDb() : nullptr;
    if (!db)
        return false;
    const CString* values[3] = {&id, &source, &thumbnail};
    for (int i = 0; i < 3; ++i)
    {
        if (hxlProp_C* prop = db->findPropertyByScan(HXL_PROPTEXT, m_pFileRecord, kSocialProps[i]))
            prop->setTextValue(values[i]->GetString(), true);
        else if (!db->createPropText(HXL_PROPTEXT, m_pFileRecord, kSocialProps[i], values[i]->GetString(), 0))
            return false;
    }
    return true;
}

bool CPhoto::getSocialLinks(CString& id, CString& source, CString& thumbnail) const
{
    hxlDb_C* db = m_pFileRecord ? m_pFileRecord->getDb() : nullptr;
    if (!db)
        return false;
    CString* values[3] = {&id, &source, &thumbnail};
    hxlProp_C* props[3] = {};
    for (int i = 0; i < 3; ++i)
        if (!(props[i] = db->findPropertyByScan(HXL_PROPTEXT, m_pFileRecord, kSocialProps[i])))
            return false;
    for (int i = 0; i < 3; ++i)
        *values[i] = props[i]->m_pTextValue ? CString(props[i]->m_pTextValue) : CString();
    return true;
}

CPhoto* getPhotoOfPoi(const hxlPOI_C* poi)
{
    return static_cast<CPhoto*>(hxlRuntimeObjectOfPoi(poi, hxlFile_C::kindPhoto));
}

bool CPhoto::rewriteWithTool(const std::vector<CString>& options)
{
    return rewriteCopy(
        [&](const CString& copy, const CString& folder) { return photoTagTool().run(options, {copy}, folder); });
}

bool CPhoto::rewriteCopy(const std::function<bool(const CString& copy, const CString& folder)>& write)
{
    const CString folder = makeTempWorkFolder();
    if (folder.IsEmpty())
        return false;
    const CString copy = folder + L"/photo" + extensionWithDot(m_strSourcePath);
    // Nothing is staged beside the user's photo: the rewritten copy stays in our folder until it
    // replaces the source whole.
    std::error_code ec;
    const bool done = fs::copy_file(fsPath(m_strSourcePath), fsPath(copy), ec) && write(copy, folder) &&
                      g_replaceFile(copy, m_strSourcePath);
    fs::remove_all(fsPath(folder), ec);
    return done;
}

bool CPhoto::writePosition()
{
    if (!m_position.known || !m_bPositionChanged)
        return true;
    CString lat, lon, alt;
    lat.Format(L"-GPSLatitude=%f", std::fabs(m_position.latitude));
    lon.Format(L"-GPSLongitude=%f", std::fabs(m_position.longitude));
    alt.Format(L"-GPSAltitude=%f", std::fabs(m_position.altitude));
    // A position exactly on the equator or the zero meridian goes out as south or west, as the
    // program always wrote it.
    const ItemPosition_S& p = m_position;
    const bool written =
        rewriteWithTool({L"-GPSVersionID=2.2.0.0", p.latitude > 0 ? L"-GPSLatitudeRef=N" : L"-GPSLatitudeRef=S",
                         lat, p.longitude > 0 ? L"-GPSLongitudeRef=E" : L"-GPSLongitudeRef=W", lon,
                         p.altitude < 0 ? L"-GPSAltitudeRef=1" : L"-GPSAltitudeRef=0", alt}) ||
        (!m_bToolOnly && rewriteCopy([&](const CString& copy, const CString&) {
            return writePhotoPositionTags(copy, p.latitude, p.longitude, p.altitude);
        }));
    if (!written)
        return false;
    m_bPositionChanged = false;
    m_bPositionStored = true;
    return true;
}

bool CPhoto::shiftTime(int64_t span)
{
    const uint64_t moved = m_nTime + static_cast<uint64_t>(span);
    const CString text = exifDateText(moved);
    if (text.IsEmpty())
        return false;
    const bool written = rewriteWithTool({CString(L"-DateTimeOriginal=") + text}) ||
                         (!m_bToolOnly && rewriteCopy([&](const CString& copy, const CString&) {
                              return writePhotoDateTag(copy, text);
                          }));
    if (!written)
        return false;
    m_nTime = moved;
    return true;
}

namespace
{
bool isTiff(const CString& path)
{
    return photoKind(path) == PhotoKind_E::tiff;
}

std::unique_ptr<hxlPicture_V> loadStoredPicture(hxlImageCodec_V* codec, const CString& path)
{
    if (!codec)
        return nullptr;
    // Any format id lets the codec look at the content; photos may carry odd extensions.
    int format = imageFormatFromExtension(extensionWithDot(path).Mid(1));
    std::unique_ptr<hxlPicture_V> picture = codec->load(path, format ? format : 1);
    if (picture && (picture->getWidth() <= 0 || picture->getHeight() <= 0))
        picture.reset();
    return picture;
}

// The pixels as stored. The codec's TIFF reader mirrors a picture by its orientation tag (and
// cannot turn it), where photos turn by the tag themselves, as they do for JPEGs; so a TIFF
// with a tag is read from a copy whose tag says upright.
std::unique_ptr<hxlPicture_V> loadPicture(hxlImageCodec_V* codec, const CString& path)
{
    if (!isTiff(path) || readPhotoOrientation(path) == 1)
        return loadStoredPicture(codec, path);
    const CString folder = makeTempWorkFolder();
    if (folder.IsEmpty())
        return nullptr;
    const CString copy = folder + L"/stored.tif";
    std::error_code ec;
    std::unique_ptr<hxlPicture_V> picture;
    if (fs::copy_file(fsPath(path), fsPath(copy), ec) && writePhotoOrientationTag(copy, 1))
        picture = loadStoredPicture(codec, copy);
    fs::remove_all(fsPath(folder), ec);
    return picture;
}

// TIFFs compress without loss, so decoding, turning and encoding again keeps every pixel.
bool turnTiffFile(hxlImageCodec_V* codec, const CString& from, const CString& to, bool clockwise)
{
    std::unique_ptr<hxlPicture_V> picture = loadPicture(codec, from);
    return picture && picture->turn(clockwise) && picture->saveAsPhoto(to, true);
}
} // namespace

CString CPhoto::ownFolder()
{
    if (m_strOwnFolder.IsEmpty())
        m_strOwnFolder = makeTempWorkFolder();
    return m_strOwnFolder;
}

bool CPhoto::rotate(int transform)
{
    if (transform != 13 && transform != 15)
        return false;
    const CString folder = ownFolder();
    if (folder.IsEmpty())
        return false;
    CString target;
    target.Format(L"%s/turn%d%s", folder.GetString(), ++m_nTurns, extensionWithDot(m_strSourcePath).GetString());
    const PhotoKind_E kind = photoKind(m_strWorkingPath);
    const bool clockwise = transform == 13;
    const bool turned = kind == PhotoKind_E::jpeg   ? turnJpegFile(m_strWorkingPath, target, clockwise)
                        : kind == PhotoKind_E::tiff ? turnTiffFile(m_pCodec, m_strWorkingPath, target, clockwise)
                                                    : false;
    // The turned picture stands upright: its tags come along with the orientation reset.
    if (!turned || !copyPhotoTags(m_strWorkingPath, target))
    {
        std::error_code ec;
        fs::remove(fsPath(target), ec);
        return false;
    }
    if (m_strWorkingPath != m_strSourcePath)
    {
        std::error_code ec;
        fs::remove(fsPath(m_strWorkingPath), ec);
    }
    m_strWorkingPath = target;
    return true;
}

void CPhoto::autoRotate()
{
    if (m_nOrientation == 6)
        rotate(13);
    else if (m_nOrientation == 8)
        rotate(15);
}

bool CPhoto::saveScaled(hxlImageCodec_V* codec, const CString& source, const CString& path, int maxSide,
                        int height)
{
    std::unique_ptr<hxlPicture_V> picture = loadPicture(codec, source);
    if (!picture)
        return false;
    const int w = picture->getWidth();
    const int h = picture->getHeight();
    int width = w;
    int newHeight = h;
    if (height > 0)
    {
        width = std::max(1, static_cast<int>(static_cast<int64_t>(w) * height / h));
        newHeight = height;
    }
    else if (w > h && w > maxSide)
    {
        width = maxSide;
        newHeight = std::max(1, static_cast<int>(static_cast<int64_t>(h) * maxSide / w));
    }
    else if (w <= h && h > maxSide)
    {
        newHeight = maxSide;
        width = std::max(1, static_cast<int>(static_cast<int64_t>(w) * maxSide / h));
    }
    if ((width != w || newHeight != h) && !picture->resample(width, newHeight))
        return false;
    if (height > 0)
        return picture->saveAsPhoto(path, false);
    return picture->saveAsPhoto(path, isTiff(source)) && copyPhotoTags(source, path);
}

bool CPhoto::saveResizedFile(hxlImageCodec_V* codec, const CString& source, const CString& path, int maxSide)
{
    if (maxSide > 0)
        return saveScaled(codec, source, path, maxSide, 0);
    std::error_code ec;
    fs::copy_file(fsPath(source), fsPath(path), fs::copy_options::overwrite_existing, ec);
    return !ec;
}

bool CPhoto::stampText(bool withTime, bool withPosition)
{
    CString text;
    if (withTime)
        text = getDateText() + L"  " + getTimeText();
    if (withPosition && m_position.known)
    {
        CString place;
        place.Format(L"lat:%f lon:%f", m_position.latitude, m_position.longitude);
        text += L"   " + place;
    }
    text += L" ";
    std::unique_ptr<hxlPicture_V> picture = loadPicture(m_pCodec, m_strSourcePath);
    if (!picture || !picture->drawStampText(text))
        return false;
    const CString stamped = m_strSourcePath + L"_s";
    const CString original = m_strSourcePath + L"_original";
    std::error_code ec;
    // The stamped copy keeps the source's tags as they are: its pixels stand as the source's do.
    bool done = picture->saveAsPhoto(stamped, isTiff(m_strSourcePath)) &&
                copyPhotoTags(m_strSourcePath, stamped, false);
    // Only the first stamp keeps the untouched picture; later ones must not overwrite it with an
    // already stamped one.
    if (done && !fs::exists(fsPath(original), ec))
    {
        fs::copy_file(fsPath(m_strSourcePath), fsPath(original), ec);
        done = !ec;
    }
    if (done)
        done = g_replaceFile(stamped, m_strSourcePath);
    if (!done)
        fs::remove(fsPath(stamped), ec);
    return done;
}
