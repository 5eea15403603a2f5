#pragma once
// What the photo targets and their seeds share: a small JPEG tagged by the program's own tag
// writers (date, position, orientation), and the folder name the seeded project's records use
// for their photos, which a target replaces with a folder of its own run.
#include "FuzzSupport.h"

#include "PhotoTags.h"

#include <turbojpeg.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fuzz
{
inline const std::string kPhotoFolderPlaceholder = "/PHOTOS" + std::string(153, 'x');

// A JPEG of one grey with the sampling and flags of TurboJPEG's compressor.
inline std::string plainJpeg(int width, int height, int subsampling = TJSAMP_444, int flags = 0)
{
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3, 200);
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(tj, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, subsampling, 90, flags);
    const std::string plain(reinterpret_cast<const char*>(out), size);
    tjFree(out);
    tjDestroy(tj);
    return plain;
}

// A 16 by 8 JPEG; with tags, the original date, a position and an orientation.
inline std::string taggedJpeg(bool withTags = true, int orientation = 6)
{
    const std::string plain = plainJpeg(16, 8);
    if (!withTags)
        return plain;
    const std::string path = scratch() + "/tagged.jpg";
    std::ofstream(path, std::ios::binary) << plain;
    const CString file(wide(path));
    if (!writePhotoDateTag(file, L"2023:07:14 09:30:12") || !writePhotoPositionTags(file, 45.5, -7.25, 310) ||
        !writePhotoOrientationTag(file, orientation))
        fail("cannot tag the photo seed");
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
}
