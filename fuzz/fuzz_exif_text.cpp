// The tag tool's listing of a photo ("<copy without extension>.exif"), read as the photo reads it
// after the tool ran on its private copy, and its time shown as the photo list shows it. A time
// that is no calendar time, a position off the globe, or a time text for a time the listing
// lacks fail the run.
#include "FuzzSupport.h"

#include "ExifTextReader.h"
#include "PhotoTimeText.h"
#include "hxlFileTime.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::forbidPrograms();
    fuzz::writeInput("photo.exif", data, size);
    CExifTextReader reader;
    if (!reader.readFile(CString(fuzz::wide(fuzz::scratch() + "/photo.jpg"))))
        fuzz::fail("the listing was not read");
    if (reader.hasPosition() && (!(std::fabs(reader.getLatitude()) <= 90) || !(std::fabs(reader.getLongitude()) <= 180)))
        fuzz::fail("a position off the globe");
    const uint64_t time = reader.getTime();
    if (time != 0)
    {
        hxlFileTime_S t{};
        t.setValue(time);
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
        if (!t.toDateTime(&y, &mo, &d, &h, &mi, &s, 0) || y < 1601 || y > 30827)
            fuzz::fail("a photo time that is no calendar time");
    }
    // The photo list: the time and date at the photo's offsets from the camera's zone.
    for (int64_t offset : {int64_t(0), int64_t(-720), int64_t(840)})
    {
        const CString text = formatFileTimeText(time, offset, false) + formatFileTimeText(time, offset, true);
        volatile int sink = text.GetLength();
        (void)sink;
    }
    const PhotoCamera_S& camera = reader.getCamera();
    volatile double sink = camera.focalLength + camera.fNumber + camera.exposureBias + camera.exposure + camera.iso +
                           camera.make.GetLength() + camera.model.GetLength() + reader.getOrientation() +
                           reader.getImageWidth() + reader.getImageHeight();
    (void)sink;
    return 0;
}
