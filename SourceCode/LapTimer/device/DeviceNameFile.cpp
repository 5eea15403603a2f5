#include "DeviceNameFile.h"

#include "StdioFileEx.h"

bool CDeviceNameFile::write(const CString& path, const CString& name)
{
    CStdioFileEx file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CStdioFileEx::modeWriteUnicode))
        return false;
    file.WriteString(name);
    file.Close();
    return true;
}

CString CDeviceNameFile::readLastLine(const CString& path)
{
    CStdioFileEx file;
    CString name;
    if (!file.Open(path, CFile::modeRead | CFile::typeText))
        return name;
    CString line;
    while (file.ReadString(line))
        name = line;
    file.Close();
    return name;
}

CString CDeviceNameFile::readFirstLine(const CString& path)
{
    CStdioFileEx file;
    CString name;
    if (!file.Open(path, CFile::modeRead | CFile::typeText))
        return name;
    file.ReadString(name);
    file.Close();
    return name;
}
