#pragma once
// The session file (".DAT") of a rally session: the name of the device's rally beacon file and
// its beacon count. Version 1 is a file of exactly 84 bytes; every other size is version 2.

#include "Platform/mfc/CString.h"

#include <cstdint>
#include <string>

class CDevBcnInfoFile
{
public:
    static constexpr int kVersion1Size = 84;
    static constexpr int kVersion2Size = 88;

    CDevBcnInfoFile() = default;

    // False, with the reader unchanged, when the file cannot be opened.
    bool load(const std::wstring& path);

    int getVersion() const { return m_nVersion; }
    // Name of the rally beacon file (version 1, else version 2); empty when the name could
    // reach outside the device's folder.
    CString getName() const;
    int getValue() const; // beacon count

private:
    int m_nVersion = 0;
    uint8_t m_bytes[kVersion2Size] = {};
};
