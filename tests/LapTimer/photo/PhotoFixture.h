#pragma once
// Photos for the photo tests while no real tag tool is part of the test machine: a stand-in
// tool that answers "-n -w exif -- <copy>" by writing the copy's own text as its listing, and
// photo files whose text is the listing the real tool would print for them.

#include "LapTimer/project/ProjectFixture.h"

#include "ExifToolRunner.h"
#include "Photo.h"
#include "hxlFileTime.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace phototest
{
inline CString listingTool()
{
    const std::string path = testenv::makeTempDir("tagtool") + "/listing-tool";
    // Writes log their arguments beside the tool and append a written date to the file as the
    // listing line the real tool would then print.
    std::ofstream(path)
        << "#!/bin/sh\n"
           "if [ \"$1 $2 $3 $4\" = \"-n -w exif --\" ]; then\n"
           "  cp -- \"$5\" \"${5%.*}.exif\"; exit $?\n"
           "fi\n"
           "log=\"$(dirname \"$0\")/args\"; : > \"$log\"\n"
           "for a; do printf '%s\\n' \"$a\" >> \"$log\"; last=\"$a\"; done\n"
           "for a; do case \"$a\" in -DateTimeOriginal=*)\n"
           "  printf 'Date/Time Original : %s\\n' \"${a#-DateTimeOriginal=}\" >> \"$last\";; esac; done\n";
    ::chmod(path.c_str(), 0700);
    return CString(plat::utf8ToWide(path));
}

// The arguments of the tool's last write.
inline std::vector<std::string> lastWriteArgs()
{
    std::vector<std::string> out;
    const std::string tool = plat::wideToUtf8(photoTagTool().getTool().str());
    std::ifstream in(tool.substr(0, tool.rfind('/')) + "/args");
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

inline std::string fileText(const CString& path)
{
    std::ifstream in(plat::wideToUtf8(path.str()), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline uint64_t fileTime(int64_t unixSeconds)
{
    hxlFileTime_S t{};
    t.setUnixTime(unixSeconds, 0);
    return t.value();
}

struct PhotoTest : projtest::ProjectTest
{
    void SetUp() override
    {
        ProjectTest::SetUp();
        photoTagTool() = CExifToolRunner(listingTool());
        dir = testenv::makeTempDir("photos");
    }
    void TearDown() override { photoTagTool() = CExifToolRunner(); }

    // A landscape photo taken at that UTC time (as the camera stored it), with a position when
    // one is given.
    CString photo(const std::string& name, const std::string& taken, const std::string& extra = "")
    {
        const std::string p = dir + "/" + name;
        std::ofstream(p) << "Image Width                     : 4000\n"
                            "Image Height                    : 3000\n"
                            "Date/Time Original              : "
                         << taken << "\n"
                         << extra;
        return CString(plat::utf8ToWide(p));
    }
    static std::string gps(double lat, double lon)
    {
        return "GPS Latitude                    : " + std::to_string(lat) +
               "\nGPS Longitude                   : " + std::to_string(lon) + "\n";
    }
    std::string dir;
};
} // namespace phototest
