// A photo's own tags, read by the tag library as a photo added to the project reads them (its
// kind, its tags, its orientation). With the first byte's low bit the photo then takes a new
// orientation as the turn writes it, and must read it back. A photo read with no picture, a
// position off the globe or a time that is no calendar time fails the run, and so does a write
// reported done that reads back otherwise or one reported failed that changed the photo.
#include "FuzzSupport.h"

#include "PhotoTags.h"
#include "hxlFileTime.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
void checkTags(const PhotoTags_S& tags)
{
    if (tags.width <= 0 || tags.height <= 0)
        fuzz::fail("a photo read without a picture size");
    if (tags.hasPosition && (!(std::fabs(tags.latitude) <= 90) || !(std::fabs(tags.longitude) <= 180)))
        fuzz::fail("a position off the globe");
    if (tags.time != 0)
    {
        hxlFileTime_S t{};
        t.setValue(tags.time);
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
        if (!t.toDateTime(&y, &mo, &d, &h, &mi, &s, 0) || y < 1601 || y > 30827)
            fuzz::fail("a photo time that is no calendar time");
    }
    volatile double sink = tags.camera.focalLength + tags.camera.fNumber + tags.camera.exposureBias +
                           tags.camera.exposure + tags.camera.iso + tags.camera.make.GetLength() +
                           tags.camera.model.GetLength() + tags.orientation;
    (void)sink;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::forbidPrograms();
    fuzz::Input in(data, size);
    const uint8_t pick = in.byte();
    const std::string file = fuzz::writeInput("photo.jpg", in.rest(), in.restSize());
    const CString path(fuzz::wide(file));
    volatile int kind = static_cast<int>(photoKind(path));
    (void)kind;
    PhotoTags_S tags;
    if (readPhotoTags(path, tags))
        checkTags(tags);
    volatile int orientation = readPhotoOrientation(path);
    (void)orientation;
    if (pick & 1)
    {
        const int turned = (pick >> 1) % 8 + 1;
        if (writePhotoOrientationTag(path, turned))
        {
            if (readPhotoOrientation(path) != turned)
                fuzz::fail("the orientation written reads back otherwise");
        }
        else
        {
            std::ifstream written(file, std::ios::binary);
            const std::string now((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
            if (now != std::string(reinterpret_cast<const char*>(in.rest()), in.restSize()))
                fuzz::fail("a write that failed left the photo changed");
        }
    }
    return 0;
}
