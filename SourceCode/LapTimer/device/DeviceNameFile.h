#pragma once
// The device name file CONFIG/DeviceName.txt, shared by the drive readers, the WiFi client and
// both renames: written as UTF-16LE after the mark FF FE, no line end; read as UTF-16LE when it
// starts with the mark, else as code-page text. A missing or unreadable file is an empty name.

#include "Platform/mfc/CString.h"

class CDeviceNameFile
{
public:
    // Creates or truncates the file; false when it cannot be written.
    static bool write(const CString& path, const CString& name);
    // The drives keep the last line of the file.
    static CString readLastLine(const CString& path);
    // The WiFi client keeps the first.
    static CString readFirstLine(const CString& path);
};
