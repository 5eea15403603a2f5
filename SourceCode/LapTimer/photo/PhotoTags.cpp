#include "PhotoTags.h"

#include "DebugLog.h"

#include "Platform/ReplaceFile.h"
#include "Platform/Utf.h"
#include "Platform/mfc/CString.h"

#include <exiv2/exiv2.hpp>

#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// Every library call is guarded by catching std::exception: besides its own errors the library
// lets standard ones through (out_of_range from a tag without a value), and one bad photo must
// not end the program.

namespace
{
// The library's XMP parser must be set up once before threads use it, and its warnings would
// go to the terminal.
void initTagLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::XmpParser::initialize();
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    });
}

Exiv2::Image::AutoPtr openImage(const CString& path)
{
    initTagLibrary();
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(plat::wideToUtf8(path.str()));
    image->readMetadata();
    return image;
}

const Exiv2::Exifdatum* findTag(const Exiv2::ExifData& exif, const char* key, Exiv2::TypeId type)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    return it != exif.end() && it->typeId() == type ? &*it : nullptr;
}

CString tagText(const Exiv2::Exifdatum* tag)
{
    if (!tag)
        return CString();
    std::string text = tag->toString();
    while (!text.empty() && (text.back() == '\0' || text.back() == ' '))
        text.pop_back();
    return CString(plat::utf8ToWide(text));
}

// numerator / denominator of value n, or false for a zero denominator.
bool rationalAt(const Exiv2::Exifdatum* tag, long n, double* out)
{
    if (!tag || tag->count() <= n)
        return false;
    const Exiv2::Rational r = tag->toRational(n);
    if (r.second == 0)
        return false;
    *out = static_cast<double>(r.first) / r.second;
    return true;
}

// The first value as an integer; false for a tag without a value (count 0), whose toLong throws.
bool longAt(const Exiv2::Exifdatum* tag, long* out)
{
    if (!tag || tag->count() < 1)
        return false;
    *out = tag->toLong(0);
    return true;
}

double degrees(const Exiv2::Exifdatum* tag)
{
    double d = 0, m = 0, s = 0;
    rationalAt(tag, 0, &d);
    rationalAt(tag, 1, &m);
    rationalAt(tag, 2, &s);
    return d + m / 60 + s / 3600;
}

std::string dms(double value)
{
    const double v = std::fabs(value);
    const long d = static_cast<long>(v);
    const double minutes = (v - d) * 60;
    const long m = minutes > 0 ? static_cast<long>(minutes) : 0;
    const double seconds = (minutes - m) * 60;
    const long s = seconds > 0 ? static_cast<long>(seconds) : 0;
    return std::to_string(d) + "/1 " + std::to_string(m) + "/1 " + std::to_string(s) + "/1";
}

void setTag(Exiv2::ExifData& exif, const char* key, Exiv2::TypeId type, const std::string& text)
{
    Exiv2::Value::AutoPtr value = Exiv2::Value::create(type);
    value->read(text);
    const Exiv2::ExifKey exifKey(key);
    const auto it = exif.findKey(exifKey);
    if (it != exif.end())
        exif.erase(it);
    exif.add(exifKey, value.get());
}

bool readWhole(const std::string& file, std::string& bytes)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The photo as it was before a failed tag write. The caller says the write failed either way; a
// photo that cannot be put back is named in the debug log, since its tags may be half written.
void putBack(const std::string& file, const std::string& original)
{
    int err = 0;
    if (plat::replaceFile(file, original, &err))
        return;
    CString line;
    line.Format(L"[PhotoTags] \"%s\" could not be put back as it was: errno %d\n",
                plat::utf8ToWide(file).c_str(), err);
    writeDebugLog(line);
}

// A write is done only when the file reads back as written: every changed tag with its type and
// text, and then `readsBack`, the program's own reader of what was written (the library may
// write over a damaged tag block in place, or keep a damaged entry's type, so that its text
// matches while the reader, which takes each tag by its type, sees something else). A write that
// is not done leaves the photo's bytes as they were.
template <class Change, class ReadsBack>
bool rewrite(const CString& path, Change change, ReadsBack readsBack)
{
    const std::string file = plat::wideToUtf8(path.str());
    std::string original;
    if (!readWhole(file, original))
        return false;
    bool done = false;
    try
    {
        Exiv2::Image::AutoPtr image = openImage(path);
        const Exiv2::ExifData before = image->exifData();
        change(*image);
        struct Changed_S
        {
            std::string key;
            Exiv2::TypeId type;
            std::string text;
        };
        std::vector<Changed_S> changed;
        for (const Exiv2::Exifdatum& tag : image->exifData())
        {
            const auto old = before.findKey(Exiv2::ExifKey(tag.key()));
            if (old == before.end() || old->typeId() != tag.typeId() || old->toString() != tag.toString())
                changed.push_back({tag.key(), tag.typeId(), tag.toString()});
        }
        image->writeMetadata();
        const auto written = openImage(path);
        done = true;
        for (const Changed_S& c : changed)
        {
            const auto it = written->exifData().findKey(Exiv2::ExifKey(c.key));
            done = done && it != written->exifData().end() && it->typeId() == c.type && it->toString() == c.text;
        }
        done = done && readsBack();
    }
    catch (const std::exception&)
    {
        done = false;
    }
    std::string now;
    if (!done && (!readWhole(file, now) || now != original))
        putBack(file, original);
    return done;
}
} // namespace

bool readPhotoTags(const CString& path, PhotoTags_S& tags)
{
    try
    {
        Exiv2::Image::AutoPtr image = openImage(path);
        const Exiv2::ExifData& exif = image->exifData();
        PhotoTags_S read;
        read.width = image->pixelWidth();
        read.height = image->pixelHeight();
        const Exiv2::Exifdatum* date = findTag(exif, "Exif.Photo.DateTimeOriginal", Exiv2::asciiString);
        if (read.width <= 0 || read.height <= 0 || !date)
            return false;
        read.time = parseExifDateTime(tagText(date));
        if (const Exiv2::Exifdatum* latRef = findTag(exif, "Exif.GPSInfo.GPSLatitudeRef", Exiv2::asciiString))
        {
            const Exiv2::Exifdatum* lonRef = findTag(exif, "Exif.GPSInfo.GPSLongitudeRef", Exiv2::asciiString);
            const double latSign = tagText(latRef).Left(1) == L"S" ? -1 : 1;
            const double lonSign = tagText(lonRef).Left(1) == L"W" ? -1 : 1;
            read.latitude = latSign * degrees(findTag(exif, "Exif.GPSInfo.GPSLatitude", Exiv2::unsignedRational));
            read.longitude =
                lonSign * degrees(findTag(exif, "Exif.GPSInfo.GPSLongitude", Exiv2::unsignedRational));
            // A position off the globe is a broken tag, not a place.
            read.hasPosition = std::fabs(read.latitude) <= 90 && std::fabs(read.longitude) <= 180;
        }
        long value = 0;
        if (longAt(findTag(exif, "Exif.Image.Orientation", Exiv2::unsignedShort), &value))
            read.orientation = static_cast<int>(value);
        PhotoCamera_S& c = read.camera;
        c.make = tagText(findTag(exif, "Exif.Image.Make", Exiv2::asciiString));
        c.model = tagText(findTag(exif, "Exif.Image.Model", Exiv2::asciiString));
        if (longAt(findTag(exif, "Exif.Photo.Flash", Exiv2::unsignedShort), &value))
            c.flashFired = (value & 3) != 0;
        rationalAt(findTag(exif, "Exif.Photo.FocalLength", Exiv2::unsignedRational), 0, &c.focalLength);
        double exposure = 0;
        if (rationalAt(findTag(exif, "Exif.Photo.ExposureTime", Exiv2::unsignedRational), 0, &exposure))
            c.exposure = exposureFromSeconds(exposure);
        rationalAt(findTag(exif, "Exif.Photo.FNumber", Exiv2::unsignedRational), 0, &c.fNumber);
        if (longAt(findTag(exif, "Exif.Photo.ISOSpeedRatings", Exiv2::unsignedShort), &value))
            c.iso = static_cast<int>(value);
        rationalAt(findTag(exif, "Exif.Photo.ExposureBiasValue", Exiv2::signedRational), 0, &c.exposureBias);
        tags = read;
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool writePhotoDateTag(const CString& path, const CString& text)
{
    return rewrite(
        path,
        [&](Exiv2::Image& image) {
            setTag(image.exifData(), "Exif.Photo.DateTimeOriginal", Exiv2::asciiString,
                   plat::wideToUtf8(text.str()));
        },
        [&] {
            const Exiv2::Image::AutoPtr image = openImage(path);
            return tagText(findTag(image->exifData(), "Exif.Photo.DateTimeOriginal", Exiv2::asciiString)) == text;
        });
}

bool writePhotoPositionTags(const CString& path, double latitude, double longitude, double altitude)
{
    return rewrite(path, [&](Exiv2::Image& image) {
        Exiv2::ExifData& exif = image.exifData();
        setTag(exif, "Exif.GPSInfo.GPSVersionID", Exiv2::unsignedByte, "2 2 0 0");
        setTag(exif, "Exif.GPSInfo.GPSLatitudeRef", Exiv2::asciiString, latitude > 0 ? "N" : "S");
        setTag(exif, "Exif.GPSInfo.GPSLatitude", Exiv2::unsignedRational, dms(latitude));
        setTag(exif, "Exif.GPSInfo.GPSLongitudeRef", Exiv2::asciiString, longitude > 0 ? "E" : "W");
        setTag(exif, "Exif.GPSInfo.GPSLongitude", Exiv2::unsignedRational, dms(longitude));
        setTag(exif, "Exif.GPSInfo.GPSAltitudeRef", Exiv2::unsignedByte, altitude < 0 ? "1" : "0");
        setTag(exif, "Exif.GPSInfo.GPSAltitude", Exiv2::unsignedRational,
               std::to_string(static_cast<long>(std::fabs(altitude))) + "/1");
    },
    // The reader takes the position's tags by the types written, which the read-back compares.
    [] { return true; });
}

PhotoKind_E photoKind(const CString& path)
{
    try
    {
        initTagLibrary();
        const int type = Exiv2::ImageFactory::getType(plat::wideToUtf8(path.str()));
        if (type == Exiv2::ImageType::jpeg)
            return PhotoKind_E::jpeg;
        if (type == Exiv2::ImageType::tiff)
            return PhotoKind_E::tiff;
    }
    catch (const std::exception&)
    {
    }
    return PhotoKind_E::other;
}

int readPhotoOrientation(const CString& path)
{
    try
    {
        Exiv2::Image::AutoPtr image = openImage(path);
        long value = 0;
        if (longAt(findTag(image->exifData(), "Exif.Image.Orientation", Exiv2::unsignedShort), &value))
            return static_cast<int>(value);
    }
    catch (const std::exception&)
    {
    }
    return 1;
}

bool writePhotoOrientationTag(const CString& path, int orientation)
{
    return rewrite(
        path,
        [&](Exiv2::Image& image) {
            setTag(image.exifData(), "Exif.Image.Orientation", Exiv2::unsignedShort, std::to_string(orientation));
        },
        [&] { return readPhotoOrientation(path) == orientation; });
}

bool copyPhotoTags(const CString& from, const CString& to, bool upright)
{
    const std::string file = plat::wideToUtf8(to.str());
    std::string original;
    if (!readWhole(file, original))
        return false;
    bool done = false;
    try
    {
        Exiv2::Image::AutoPtr source = openImage(from);
        Exiv2::Image::AutoPtr target = openImage(to);
        target->setMetadata(*source);
        Exiv2::ExifData& exif = target->exifData();
        if (upright)
            setTag(exif, "Exif.Image.Orientation", Exiv2::unsignedShort, "1");
        target->writeMetadata();
        // Over a damaged tag block the library may keep the old orientation while saying done:
        // a turned picture that still asks to be turned would be shown turned twice.
        done = !upright || readPhotoOrientation(to) == 1;
    }
    catch (const std::exception&)
    {
        done = false;
    }
    std::string now;
    if (!done && (!readWhole(file, now) || now != original))
        putBack(file, original);
    return done;
}
