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

// A 16 by 8 JPEG; with tags, the original date, a position and an orientation.
inline std::string taggedJpeg(bool withTags = true)
{
    std::vector<unsigned char> rgb(16 * 8 * 3, 200);
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(tj, rgb.data(), 16, 0, 8, TJPF_RGB, &out, &size, TJSAMP_444, 90, 0);
    const std::string plain(reinterpret_cast<const char*>(out), size);
    tjFree(out);
    tjDestroy(tj);
    if (!withTags)
        return plain;
    const std::string path = scratch() + "/tagged.jpg";
    std::ofstream(path, std::ios::binary) << plain;
    const CString file(wide(path));
    if (!writePhotoDateTag(file, L"2023:07:14 09:30:12") || !writePhotoPositionTags(file, 45.5, -7.25, 310) ||
        !writePhotoOrientationTag(file, 6))
        fail("cannot tag the photo seed");
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
}
