#pragma once
// A private work folder (makeTempWorkFolder) made on first use and removed with everything in
// it when its owner goes, for the files a track download passes through.

#include "Platform/mfc/CString.h"

class CLazyWorkFolder
{
public:
    CLazyWorkFolder() = default;
    ~CLazyWorkFolder();
    CLazyWorkFolder(const CLazyWorkFolder&) = delete;
    CLazyWorkFolder& operator=(const CLazyWorkFolder&) = delete;

    // The folder, made now when it is not there yet; empty when none can be made.
    const CString& path();

private:
    CString m_strPath;
};
