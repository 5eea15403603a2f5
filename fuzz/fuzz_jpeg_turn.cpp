// A photo's lossless quarter turn as the photo window does it: a JPEG from the user's folder
// (here a copy in the run's temporary HOME) turned the way its orientation tag asks (6
// clockwise, 8 counter-clockwise; otherwise as the first byte's second bit says, or always so
// with its low bit), its tags copied to the turned file marked upright, and the turn undone.
// The rest of the input is the photo.
//
// A photo changed by the turn, a failed turn that leaves a file, a turned file that is no JPEG,
// sides that are not the photo's swapped (less at most the partial blocks a lossless turn drops),
// a turned photo that cannot be turned back, tags copied without the upright mark, or a failed
// copy that changed the turned photo fail the run.
#include "FuzzSupport.h"

#include "JpegTurn.h"
#include "PhotoTags.h"

#include <turbojpeg.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif
constexpr int64_t kSanitizedPixels = int64_t(1) << 24;

struct Header_S
{
    bool ok = false;
    int width = 0;
    int height = 0;
    // The block size a lossless turn keeps whole, across and down.
    int blockWidth = 8;
    int blockHeight = 8;
};

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Header_S header(const std::string& bytes)
{
    Header_S h;
    tjhandle tj = tjInitDecompress();
    int subsamp = -1;
    int colorspace = 0;
    h.ok = tj && tjDecompressHeader3(tj, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &h.width,
                                     &h.height, &subsamp, &colorspace) == 0;
    if (tj)
        tjDestroy(tj);
    if (subsamp >= 0 && subsamp < TJ_NUMSAMP)
    {
        h.blockWidth = tjMCUWidth[subsamp];
        h.blockHeight = tjMCUHeight[subsamp];
    }
    else
    {
        // Sampling factors TurboJPEG has no name for: blocks of up to four units each way.
        h.blockWidth = h.blockHeight = 32;
    }
    return h;
}

// The turned sides: the source's swapped, less at most the partial blocks of the source.
void checkTurned(const Header_S& from, const Header_S& to, const char* what)
{
    if (!to.ok)
        fuzz::fail(std::string(what) + " is no JPEG");
    if (to.width > from.height || to.height > from.width || to.width <= from.height - from.blockHeight ||
        to.height <= from.width - from.blockWidth)
        fuzz::fail(std::string(what) + " does not have the photo's sides swapped");
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::forbidPrograms();
    fuzz::Input in(data, size);
    const uint8_t pick = in.byte();
    const std::string photo(reinterpret_cast<const char*>(in.rest()), in.restSize());
    const std::string source = fuzz::writeInput("photo.jpg", in.rest(), in.restSize());
    const std::string turned = fuzz::scratch() + "/turn1.jpg";
    const std::string back = fuzz::scratch() + "/turn2.jpg";
    std::error_code ec;
    std::filesystem::remove(turned, ec);
    std::filesystem::remove(back, ec);

    const CString path(fuzz::wide(source));
    // The turn reserves coefficient buffers for the whole picture its header claims; natively
    // they stay untouched until data fills them, but the address sanitizer writes out their
    // shadow, which for gigapixels takes minutes. Such headers are left to the native replay.
    const Header_S before = header(photo);
    if (kSanitized && before.ok && int64_t(before.width) * before.height > kSanitizedPixels)
        return 0;
    bool clockwise = pick & 2;
    if (!(pick & 1))
    {
        const int orientation = readPhotoOrientation(path);
        clockwise = orientation == 6 ? true : orientation == 8 ? false : clockwise;
    }
    const bool ok = turnJpegFile(path, CString(fuzz::wide(turned)), clockwise);
    if (contents(source) != photo)
        fuzz::fail("the turn changed the photo");
    if (!ok)
    {
        if (std::filesystem::exists(turned, ec))
            fuzz::fail("a failed turn left a file");
        return 0;
    }
    if (!before.ok)
        fuzz::fail("a turn of what is no JPEG");
    const Header_S once = header(contents(turned));
    checkTurned(before, once, "the turned photo");

    if (!turnJpegFile(CString(fuzz::wide(turned)), CString(fuzz::wide(back)), !clockwise))
        fuzz::fail("the turned photo cannot be turned back");
    checkTurned(once, header(contents(back)), "the photo turned back");

    const std::string bare = contents(turned);
    if (copyPhotoTags(path, CString(fuzz::wide(turned))))
    {
        if (readPhotoOrientation(CString(fuzz::wide(turned))) != 1)
            fuzz::fail("the turned photo's tags do not say it stands upright");
    }
    else if (contents(turned) != bare)
        fuzz::fail("a tag copy that failed changed the turned photo");
    return 0;
}
