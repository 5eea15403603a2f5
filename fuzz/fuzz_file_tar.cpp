// The folder archive: header and entries read, the whole archive unpacked into a target folder
// and single entries unpacked to a file there. Nothing may appear outside the target folder.
#include "Confinement.h"

#include "FileTar.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::Confinement confinement("tar");
    const std::wstring archive = fuzz::wide(fuzz::writeInput("folder.tar", data, size));
    const std::string& target = confinement.begin();

    TarHeader_S header;
    if (readTarHeader(archive.c_str(), &header) == 0)
    {
        volatile size_t sink = strnlen(header.comment, sizeof header.comment);
        for (int number : {0, 1, 2, 7, header.count, header.count + 1, kTarMaxEntries + 1})
        {
            TarEntry_S entry;
            if (readTarEntry(archive.c_str(), &entry, number) == 0)
                sink = sink + entry.path.size() + entry.description.size();
        }
        (void)sink;
    }
    extractTar(archive.c_str(), fuzz::wide(target + "/all").c_str());
    for (int number : {1, 2, 3})
        extractTarEntry(archive.c_str(), number, fuzz::wide(target + "/one_" + std::to_string(number)).c_str());
    confinement.check("extractTar");
    return 0;
}
