/*
 * Builds BMP files in memory from top-down RGB pixels and stores them under names derived from UTC
 * time, and inverts the colours of such files later. Writing goes through encodeBmp, then tries
 * numbered names until an exclusive create succeeds. Inverting reads the whole file, checks its
 * header fields against the layout encodeBmp produces (also accepting rows stored from the top),
 * changes the pixels in memory and hands the result over for replacement in one go.
 */
#include "ScreenCaptureFile.h"

#include "Platform/ReplaceFile.h"
#include "Platform/Utf.h"

#include <cerrno>
#include <cstdio>
#include <string>

namespace
{
const uint32_t kFileHeaderSize = 14;
const uint32_t kInfoHeaderSize = 40;

void putLe16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void putLe32(std::vector<uint8_t>& out, uint32_t v)
{
    putLe16(out, v & 0xFFFF);
    putLe16(out, v >> 16);
}

uint32_t getLe32(const std::vector<uint8_t>& in, size_t at)
{
    return static_cast<uint32_t>(in[at]) | static_cast<uint32_t>(in[at + 1]) << 8 |
           static_cast<uint32_t>(in[at + 2]) << 16 | static_cast<uint32_t>(in[at + 3]) << 24;
}

uint32_t rowBytes(int width)
{
    // BMP rows are padded to a multiple of four bytes. Width 5 needs 15 bytes: (120 + 31) / 32 * 4
    // = 16, so one padding byte follows.
    return (static_cast<uint32_t>(width) * 24 + 31) / 32 * 4;
}

std::vector<uint8_t> encodeBmp(const CapturedImage_S& image)
{
    const uint32_t row = rowBytes(image.width);
    const uint32_t imageSize = row * static_cast<uint32_t>(image.height);
    std::vector<uint8_t> out;
    out.reserve(kFileHeaderSize + kInfoHeaderSize + imageSize);
    out.push_back('B');
    out.push_back('M');
    putLe32(out, kFileHeaderSize + kInfoHeaderSize + imageSize);
    putLe32(out, 0);
    // Pixels start right after both headers, at byte 54; invertBmpFile reads this field back at
    // offset 10.
    putLe32(out, kFileHeaderSize + kInfoHeaderSize);
    putLe32(out, kInfoHeaderSize);
    putLe32(out, static_cast<uint32_t>(image.width));
    putLe32(out, static_cast<uint32_t>(image.height)); // positive: rows from the bottom
    putLe16(out, 1);
    putLe16(out, 24);
    putLe32(out, 0); // uncompressed
    putLe32(out, imageSize);
    putLe32(out, 0);
    putLe32(out, 0);
    putLe32(out, 0);
    putLe32(out, 0);
    for (int y = image.height - 1; y >= 0; --y)
    {
        // The cast comes first so that the whole product is computed in size_t and not in int.
        const uint8_t* src = image.rgb.data() + static_cast<size_t>(y) * image.width * 3;
        for (int x = 0; x < image.width; ++x)
        {
            // BMP stores blue, green, red, the reverse of the source order.
            out.push_back(src[x * 3 + 2]);
            out.push_back(src[x * 3 + 1]);
            out.push_back(src[x * 3]);
        }
        for (uint32_t pad = static_cast<uint32_t>(image.width) * 3; pad < row; ++pad)
            out.push_back(0);
    }
    return out;
}

// 0, or the errno of the first step that failed.
int writeAll(FILE* f, const std::vector<uint8_t>& bytes)
{
    // The file is closed even after a short write, and the first error is kept. fclose has to be
    // checked too, since buffered bytes may only reach the disk there.
    int err = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() ? 0 : (errno ? errno : EIO);
    if (std::fclose(f) != 0 && err == 0)
        err = errno ? errno : EIO;
    return err;
}

CString withSuffix(const CString& path, int n)
{
    if (n == 1)
        return path;
    const std::wstring& p = path.str();
    const size_t dot = p.rfind(L'.');
    const size_t slash = p.rfind(L'/');
    // A dot counts as the start of the extension only after the last slash: "/w/x.bmp" with n = 2
    // gives "/w/x_2.bmp", while "/a.b/x" gives "/a.b/x_2".
    const size_t cut =
        (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) ? dot : p.size();
    return CString(p.substr(0, cut) + L"_" + std::to_wstring(n) + p.substr(cut));
}
} // namespace

CString captureFileName(const CString& workspace, std::time_t utc)
{
    std::tm t{};
    gmtime_r(&utc, &t);
    CString path = workspace;
    if (path.IsEmpty() || path[path.GetLength() - 1] != L'/')
        path += L"/";
    // Unpadded numbers can collide: 12 January 2024 and 2 November 2024, both at 03:04:05, give
    // 2024112345.bmp. writeNewCaptureBmp resolves this with a suffix.
    path.AppendFormat(L"%u%u%u%u%u%u.bmp", static_cast<unsigned>(t.tm_year + 1900),
                      static_cast<unsigned>(t.tm_mon + 1), static_cast<unsigned>(t.tm_mday),
                      static_cast<unsigned>(t.tm_hour), static_cast<unsigned>(t.tm_min),
                      static_cast<unsigned>(t.tm_sec));
    return path;
}

CString writeNewCaptureBmp(const CString& wantedPath, const CapturedImage_S& image, int* err)
{
    auto failed = [err](int error) {
        if (err)
            *err = error;
        return CString();
    };
    // encodeBmp reads width * height * 3 bytes without checking, so a short buffer must be turned
    // away here.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() < static_cast<size_t>(image.width) * image.height * 3)
        return failed(0);
    const std::vector<uint8_t> bytes = encodeBmp(image);
    for (int n = 1; n < 10000; ++n)
    {
        const CString path = withSuffix(wantedPath, n);
        // Created exclusively, so a capture never replaces a file, not even one made meanwhile.
        FILE* f = std::fopen(plat::wideToUtf8(path.str()).c_str(), "wbx");
        if (!f)
        {
            // Only a taken name moves on to the next suffix; another error, such as a missing
            // folder, would recur for each name.
            if (errno == EEXIST)
                continue;
            return failed(errno);
        }
        if (const int error = writeAll(f, bytes))
        {
            // A partly written capture is removed, so an incomplete file doesn't keep the name.
            std::remove(plat::wideToUtf8(path.str()).c_str());
            return failed(error);
        }
        if (err)
            *err = 0;
        return path;
    }
    return failed(EEXIST);
}

bool invertBmpFile(const CString& path, int* err)
{
    const std::string file = plat::wideToUtf8(path.str());
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f)
    {
        if (err)
            *err = errno;
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    // Rejections for format leave *err untouched, unlike a failed open or rewrite.
    if (bytes.size() < kFileHeaderSize + kInfoHeaderSize || bytes[0] != 'B' || bytes[1] != 'M')
        return false;
    const uint32_t offset = getLe32(bytes, 10);
    const int32_t width = static_cast<int32_t>(getLe32(bytes, 18));
    const int32_t height = static_cast<int32_t>(getLe32(bytes, 22));
    const uint32_t bitsAndPlanes = getLe32(bytes, 26);
    const uint32_t compression = getLe32(bytes, 30);
    // Two 16-bit fields are read as one value: planes (1) in the low half, bits per pixel (24) in
    // the high half.
    if (bitsAndPlanes != (1u | 24u << 16) || compression != 0 || width <= 0 || height == 0)
        return false;
    // A negative height means rows stored from the top. It is widened before negation because the
    // smallest int32_t has no positive counterpart.
    const uint64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
    const uint32_t row = rowBytes(width);
    // The offset is compared first, as the unsigned subtraction would wrap if it lay beyond the
    // end.
    if (offset > bytes.size() || (bytes.size() - offset) / row < rows)
        return false;
    for (uint64_t y = 0; y < rows; ++y)
    {
        uint8_t* p = bytes.data() + offset + y * row;
        // Padding bytes stay as they are. Inverting twice restores the original: 255 - (255 - 10)
        // = 10.
        for (int32_t i = 0; i < width * 3; ++i)
            p[i] = static_cast<uint8_t>(255 - p[i]);
    }
    // Whole or not at all: a rewrite cut short would lose the capture the user was told of.
    return plat::replaceFile(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                             err);
}
