/*
 * Loads a small session file whole into a zeroed buffer and decodes its fields on demand. The
 * version that load() derives from the file size selects the offset in both getters, so load()
 * must come first.
 */
#include "DevBcnInfoFile.h"

#include "DevFileFields.h"
#include "zqFileSys.h"
#include "Platform/CodePage.h"

#include <cstring>

namespace
{
constexpr int kNameSize = 40;
}

bool CDevBcnInfoFile::load(const std::wstring& path)
{
    long long size = 0;
    FILE* file = openRegularFileW(path.c_str(), size);
    if (!file)
        return false;
    m_nVersion = size == kVersion1Size ? 1 : 2;
    std::memset(m_bytes, 0, sizeof m_bytes);
    devfile::readInto(file, m_bytes, m_nVersion == 1 ? kVersion1Size : kVersion2Size);
    std::fclose(file);
    return true;
}

CString CDevBcnInfoFile::getName() const
{
    // The 40-byte name ends exactly with the file: bytes 44..83 in version 1, 48..87 in version 2.
    const int at = m_nVersion == 1 ? 44 : 48;
    const std::string name = devfile::fixedText(m_bytes + at, kNameSize);
    std::wstring wide;
    if (!devfile::isPlainFileName(name) || !codepage::toWide(name, codepage::ansi, wide))
        return CString();
    return CString(wide);
}

int CDevBcnInfoFile::getValue() const
{
    return devfile::leI32(m_bytes + (m_nVersion == 1 ? 40 : 44));
}
