#pragma once
// Writes a zip archive entry by entry with minizip, names exactly as given (also the unsafe
// ones an unpacker must refuse).

#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <map>
#include <string>

namespace testenv
{
inline void writeRawZip(const std::string& path, const std::map<std::string, std::string>& entries)
{
    zipFile zf = zipOpen64(path.c_str(), 0);
    ASSERT_TRUE(zf);
    for (const auto& [name, data] : entries)
    {
        zip_fileinfo fi = {};
        ASSERT_EQ(zipOpenNewFileInZip(zf, name.c_str(), &fi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_DEFAULT_COMPRESSION),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zf, data.data(), static_cast<unsigned>(data.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
}

inline uLong crcOf(const std::string& data)
{
    return crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
}

// One entry written as it is stored, with the size and checksum the test claims: what a damaged
// (another checksum) or cut (fewer bytes than the size) archive holds.
inline void addStoredEntry(zipFile zf, const std::string& name, const std::string& data, uLong claimedSize,
                           uLong claimedCrc)
{
    zip_fileinfo fi = {};
    ASSERT_EQ(ZIP_OK, zipOpenNewFileInZip2(zf, name.c_str(), &fi, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1));
    ASSERT_EQ(ZIP_OK, zipWriteInFileInZip(zf, data.data(), static_cast<unsigned>(data.size())));
    ASSERT_EQ(ZIP_OK, zipCloseFileInZipRaw(zf, claimedSize, claimedCrc));
}
} // namespace testenv
