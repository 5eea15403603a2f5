#include "JpegTurn.h"

#include "Platform/Utf.h"

#include <turbojpeg.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace
{
struct TransformHandle
{
    tjhandle handle = tjInitTransform();
    ~TransformHandle()
    {
        if (handle)
            tjDestroy(handle);
    }
};
} // namespace

bool turnJpegFile(const CString& from, const CString& to, bool clockwise)
{
    std::ifstream in(plat::wideToUtf8(from.str()), std::ios::binary);
    std::vector<unsigned char> source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TransformHandle tj;
    if (source.empty() || !tj.handle)
        return false;
    tjtransform transform{};
    transform.op = clockwise ? TJXOP_ROT90 : TJXOP_ROT270;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    transform.options = TJXOPT_PERFECT;
    // Any warning (damaged or missing data) fails the turn in the end anyway; stopping at the
    // first one keeps a cut file whose header claims a huge picture from being decoded whole,
    // zeros and all, which takes minutes and gigabytes.
    const int flags = TJFLAG_STOPONWARNING;
    int rc = tjTransform(tj.handle, source.data(), source.size(), 1, &out, &outSize, &transform, flags);
    if (rc != 0)
    {
        tjFree(out);
        out = nullptr;
        outSize = 0;
        transform.options = TJXOPT_TRIM;
        rc = tjTransform(tj.handle, source.data(), source.size(), 1, &out, &outSize, &transform, flags);
    }
    bool written = false;
    if (rc == 0 && out)
    {
        std::ofstream file(plat::wideToUtf8(to.str()), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(out), static_cast<std::streamsize>(outSize));
        written = static_cast<bool>(file.flush());
    }
    tjFree(out);
    return written;
}
