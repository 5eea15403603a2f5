/*
 * Writing replaces the whole file through one helper, while both reads share a loop that either
 * stops after the first line or runs to the end, each line overwriting the one before.
 */
#include "DeviceNameFile.h"

#include "ReplaceTextFile.h"
#include "StdioFileEx.h"

bool CDeviceNameFile::write(const CString& path, const CString& name)
{
    return replaceUnicodeTextFile(path, name);
}

namespace
{
CString readLine(const CString& path, bool last)
{
    CStdioFileEx file;
    CString name;
    if (!file.Open(path, CFile::modeRead | CFile::typeText))
        return name;
    CString line;
    while (file.ReadString(line))
    {
        name = line;
        if (!last)
            break;
    }
    file.Close();
    return name;
}
} // namespace

CString CDeviceNameFile::readLastLine(const CString& path)
{
    return readLine(path, true);
}

CString CDeviceNameFile::readFirstLine(const CString& path)
{
    return readLine(path, false);
}
