// The unzip wrapper: an archive opened from memory or from a file (with or without a password),
// every item listed, read into memory and extracted under a base folder by its own stored name,
// as the package import does. Nothing may appear outside the target folder.
#include "Confinement.h"

#include "zqUnzip.h"

#include <algorithm>
#include <vector>

namespace
{
// Items looked at per archive: the listing of a huge central directory is the wrapper's to
// bound, not something to repeat here for every item.
constexpr int kMaxItems = 256;
constexpr long kMaxItemBytes = 1 << 20;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::Confinement confinement("unzip");
    fuzz::Input in(data, size);
    const uint8_t mode = in.byte();
    const char* password = (mode & 2) ? "secret" : nullptr;
    const std::string archive = fuzz::writeInput("archive.zip", in.rest(), in.restSize());
    const std::string& target = confinement.begin();

    ZipHandle_S* zip = (mode & 1) ? openZip(fuzz::wide(archive).c_str(), password)
                                  : openZipMemory(in.rest(), in.restSize(), password);
    if (!zip)
        return 0;
    if (!isZipHandle(zip))
        fuzz::fail("open gave something that is no zip handle");
    setUnzipBaseDir(zip, fuzz::wide(target + "/").c_str());
    ZipEntry_S entry;
    getZipItem(zip, -1, &entry);
    const int count = std::min(entry.index, kMaxItems);
    std::vector<unsigned char> buffer;
    for (int index = 0; index < count; ++index)
    {
        if (getZipItem(zip, index, &entry) != ZR_OK)
            continue;
        if (std::find(std::begin(entry.name), std::end(entry.name), L'\0') == std::end(entry.name))
            fuzz::fail("item name without its terminator");
        if (entry.uncompressedSize >= 0 && entry.uncompressedSize <= kMaxItemBytes)
        {
            buffer.assign(static_cast<size_t>(entry.uncompressedSize) + 1, 0);
            unzipItemToMemory(zip, index, buffer.data(), buffer.size());
            unzipItem(zip, index, entry.name);
        }
    }
    wchar_t message[64];
    formatZipMessage(1, message, sizeof message / sizeof message[0]);
    closeUnzip(zip);
    confinement.check("unzipItem");
    return 0;
}
