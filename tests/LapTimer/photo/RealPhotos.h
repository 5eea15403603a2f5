#pragma once
// Real photos for the tests: small JPEGs made here with the JPEG library and tagged by the real
// tag tool, which also reads back what the program wrote.

#include "ExifToolRunner.h"
#include "Platform/Utf.h"
#include "support/TestEnv.h"

#include <turbojpeg.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace realphoto
{
struct Rgb
{
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

struct Pixels
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    Rgb at(int x, int y) const
    {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

inline std::string bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A JPEG without subsampling (8 by 8 blocks), coloured by `colour`.
inline void writeJpeg(const std::string& path, int width, int height, const std::function<Rgb(int, int)>& colour)
{
    std::vector<uint8_t> rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const Rgb c = colour(x, y);
            rgb.insert(rgb.end(), {c.r, c.g, c.b});
        }
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(tj, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_444, 95, 0);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out), static_cast<std::streamsize>(size));
    tjFree(out);
    tjDestroy(tj);
}

inline Pixels decode(const std::string& path)
{
    const std::string data = bytes(path);
    Pixels p;
    tjhandle tj = tjInitDecompress();
    int sub = 0, space = 0;
    auto* src = reinterpret_cast<const unsigned char*>(data.data());
    if (tjDecompressHeader3(tj, src, data.size(), &p.width, &p.height, &sub, &space) == 0)
    {
        p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
        tjDecompress2(tj, src, data.size(), p.rgb.data(), p.width, 0, p.height, TJPF_RGB, 0);
    }
    tjDestroy(tj);
    return p;
}

// The compressed picture: everything from the first start-of-scan marker on.
inline std::string scanData(const std::string& path)
{
    const std::string data = bytes(path);
    const size_t sos = data.find("\xFF\xDA");
    return sos == std::string::npos ? std::string() : data.substr(sos);
}

inline bool tool(const std::vector<CString>& options, const std::string& path, std::string* out = nullptr)
{
    return CExifToolRunner(L"exiftool").run(options, {CString(plat::utf8ToWide(path))}, L"", out);
}

// Tags written in place by the real tool.
inline bool tag(const std::string& path, std::vector<CString> assignments)
{
    assignments.insert(assignments.begin(), L"-overwrite_original");
    return tool(assignments, path);
}

// One tag's value as the tool prints it ("-n": plain numbers).
inline std::string read(const std::string& path, const wchar_t* name, bool numbers = true)
{
    std::string out;
    std::vector<CString> options{L"-s3", CString(L"-") + name};
    if (numbers)
        options.insert(options.begin(), L"-n");
    tool(options, path, &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// A valid JPEG whose only tags are an Orientation with no value (count 0) and the time taken, as
// some cameras and editors leave them: an Exif segment written by hand after the start marker.
inline void writeJpegWithEmptyOrientation(const std::string& path, const std::string& taken)
{
    writeJpeg(path, 16, 8, [](int, int) { return Rgb{20, 20, 220}; });
    auto u16 = [](std::string& s, unsigned v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>(v >> 8);
    };
    auto u32 = [&](std::string& s, unsigned v) {
        u16(s, v & 0xFFFF);
        u16(s, v >> 16);
    };
    auto entry = [&](std::string& s, unsigned tagId, unsigned type, unsigned count, unsigned value) {
        u16(s, tagId);
        u16(s, type);
        u32(s, count);
        u32(s, value);
    };
    std::string tiff = "II";
    u16(tiff, 42);
    u32(tiff, 8);
    u16(tiff, 2);                  // IFD0 at 8: 2 entries, ends at 38
    entry(tiff, 0x0112, 3, 0, 0);  // Orientation, SHORT, no value
    entry(tiff, 0x8769, 4, 1, 38); // the Exif IFD
    u32(tiff, 0);
    u16(tiff, 1);                   // Exif IFD at 38: 1 entry, its text at 56
    entry(tiff, 0x9003, 2, 20, 56); // DateTimeOriginal
    u32(tiff, 0);
    tiff += taken.substr(0, 19);
    tiff += '\0';
    const std::string payload = std::string("Exif\0\0", 6) + tiff;
    std::string segment = "\xFF\xE1";
    const unsigned length = static_cast<unsigned>(payload.size() + 2);
    segment += static_cast<char>(length >> 8);
    segment += static_cast<char>(length & 0xFF);
    segment += payload;
    std::string data = bytes(path);
    data.insert(2, segment);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(data.data(), static_cast<std::streamsize>(data.size()));
}

inline const Rgb kRed{220, 20, 20};
inline const Rgb kBlue{20, 20, 220};

// Near enough to tell two block colours apart after compression.
inline bool near(Rgb a, Rgb b)
{
    auto d = [](int x, int y) { return x > y ? x - y : y - x; };
    return d(a.r, b.r) < 40 && d(a.g, b.g) < 40 && d(a.b, b.b) < 40;
}
} // namespace realphoto
