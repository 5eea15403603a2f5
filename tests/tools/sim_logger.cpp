// A simulated receiver logger on a pseudo-terminal, for pointing the running program at: it
// prints the terminal's path, then serves a flash image (a file given, or one generated) with
// the whole command catalogue until it is stopped (Ctrl-C, SIGTERM, or end of its input with
// --until-eof).
//
//   sim_logger [--image FILE | --sectors N] [--model TEXT] [--firmware TEXT] [--pace]
//              [--quiet-line] [--path-file FILE] [--until-eof]

#include "LapTimer/logger/MtkFlashFixture.h"
#include "support/SimLogger.h"
#include "support/SimStandAlone.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// `sectors` sectors of one-second fixes moving north-east, the rest of 4 MiB erased.
std::vector<uint8_t> generatedImage(int sectors)
{
    using namespace mtkfixture;
    std::vector<uint8_t> image(4194304, 0xFF);
    uint32_t t = 1700000000;
    for (int index = 0; index < sectors && (index + 1) * Sector::kSize <= image.size(); ++index)
    {
        Sector s(BASIC);
        for (int i = 0; i < 1000; ++i)
        {
            Rec r;
            r.utc = t++;
            r.valid = 2;
            r.lat = 45.0 + (index * 1000 + i) * 1e-5;
            r.lon = 7.0 + (index * 1000 + i) * 1e-5;
            r.speed = 40.0f;
            r.rcr = 1;
            s.record(BASIC, r);
        }
        std::copy(s.bytes().begin(), s.bytes().end(), image.begin() + static_cast<long>(index) * Sector::kSize);
    }
    return image;
}

// The used bytes of the image: up to the end of its last sector that is not erased.
size_t usedBytes(const std::vector<uint8_t>& image)
{
    size_t used = 0;
    for (size_t at = 0; at + 1 < image.size(); at += mtkfixture::Sector::kSize)
        if (!(image[at] == 0xFF && image[at + 1] == 0xFF))
            used = at + mtkfixture::Sector::kSize - 512;
    return used;
}

int usage()
{
    std::cerr << "usage: sim_logger [--image FILE | --sectors N] [--model TEXT] [--firmware TEXT] [--pace]\n"
                 "                  [--quiet-line] [--path-file FILE] [--until-eof]\n";
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    std::string imagePath;
    int sectors = 2;
    std::string model = "WN-K2700MZ";
    std::string firmware = "AXN_1.0,0001";
    std::string pathFile;
    bool pace = false;
    bool quiet = false;
    bool untilEof = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--image" && hasValue)
            imagePath = argv[++i];
        else if (a == "--sectors" && hasValue)
            sectors = std::atoi(argv[++i]);
        else if (a == "--model" && hasValue)
            model = argv[++i];
        else if (a == "--firmware" && hasValue)
            firmware = argv[++i];
        else if (a == "--path-file" && hasValue)
            pathFile = argv[++i];
        else if (a == "--pace")
            pace = true;
        else if (a == "--quiet-line")
            quiet = true;
        else if (a == "--until-eof")
            untilEof = true;
        else
            return usage();
    }

    std::vector<uint8_t> image;
    if (!imagePath.empty())
    {
        std::ifstream in(imagePath, std::ios::binary);
        if (!in)
        {
            std::cerr << "sim_logger: cannot read " << imagePath << "\n";
            return 1;
        }
        image.assign(std::istreambuf_iterator<char>(in), {});
        // The flash is 4 or 8 MiB; an image is padded with erased bytes to the next.
        image.resize(image.size() <= 4194304 ? 4194304 : 8388608, 0xFF);
    }
    else
        image = generatedImage(sectors);

    CSimLogger sim(quiet ? SimChatter::Off : SimChatter::On);
    sim.addIdentity(model);
    sim.enableCatalogue();
    sim.setSetting("firmware", firmware);
    sim.setSetting("flashid", image.size() > 4194304 ? "C22017" : "C22016");
    char used[16];
    std::snprintf(used, sizeof used, "%zX", usedBytes(image));
    sim.setSetting("used", used);
    sim.setSetting("count", usedBytes(image) > 0 ? "3E8" : "0");
    sim.setMemoryImage(std::move(image));
    sim.setPacing(pace);

    return testenv::serveUntilStopped(sim.path(), pathFile, untilEof);
}
