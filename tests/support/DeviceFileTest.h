#pragma once
// Fixture of the tests of the readers of files copied from device storage: a fresh folder, and
// the device's file written into it from LeBytes under the name the device gives it.

#include "support/LeBytes.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <string>

namespace testenv
{
class DeviceFileTest : public testing::Test
{
protected:
    DeviceFileTest(const char* folderPrefix, const char* fileName)
        : m_dir(makeTempDir(folderPrefix)), m_fileName(fileName)
    {}

    // Writes the device's file; its path as the readers take it.
    std::wstring write(const LeBytes& bytes) const
    {
        bytes.writeTo(m_dir + "/" + m_fileName);
        return pathOf(m_fileName);
    }

    // `name` in the folder; the folder itself for an empty name.
    std::wstring pathOf(const std::string& name) const
    {
        const std::string path = name.empty() ? m_dir : m_dir + "/" + name;
        return std::wstring(path.begin(), path.end());
    }

private:
    std::string m_dir;
    std::string m_fileName;
};
} // namespace testenv
