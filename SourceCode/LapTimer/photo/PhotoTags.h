#pragma once
// A photo's tags read and written in the file itself through the tag library: the quick path
// before the outside tool, and the fallback writer when the tool cannot write. Writes change
// only the tag blocks; the compressed picture is never touched.

#include "ExifTextReader.h"
#include "Platform/mfc/CString.h"

#include <cstdint>

struct PhotoTags_S
{
    uint64_t time = 0; // as the camera stored it
    bool hasPosition = false;
    double latitude = 0;
    double longitude = 0;
    int width = 0;
    int height = 0;
    int orientation = 1;
    PhotoCamera_S camera;
};

// False when the file cannot be read as a picture with tags, has a zero side or no original
// date in its EXIF block (the outside tool may still find one elsewhere). A tag of an
// unexpected type counts as missing; a position needs its latitude reference.
bool readPhotoTags(const CString& path, PhotoTags_S& tags);
// "yyyy:mm:dd hh:mm:ss" as the original date.
bool writePhotoDateTag(const CString& path, const CString& text);
// Whole degrees, minutes and seconds over 1 with their references (exactly 0 is south or west).
bool writePhotoPositionTags(const CString& path, double latitude, double longitude, double altitude);
// The picture's kind by its content, whatever its name says.
enum class PhotoKind_E
{
    other,
    jpeg,
    tiff,
};
PhotoKind_E photoKind(const CString& path);
// The stored orientation tag; 1 when there is none or the file cannot be read.
int readPhotoOrientation(const CString& path);
bool writePhotoOrientationTag(const CString& path, int orientation);
// Every tag of `from` into `to`; with `upright` the orientation says the pixels of `to` already
// stand as they should, and the copy is done only when `to` reads back upright. A copy that is
// not done leaves the bytes of `to` as they were.
bool copyPhotoTags(const CString& from, const CString& to, bool upright = true);
