#pragma once
// Writes a zip archive entry by entry with minizip, names exactly as given (also the unsafe
// ones an unpacker must refuse).

#include <gtest/gtest.h>
#include <minizip/zip.h>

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
} // namespace testenv
