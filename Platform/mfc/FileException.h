#pragma once
// The file error the platform file classes raise (thrown by value): a cause, the system's
// error number and the file's path.

#include "Platform/WinTypes.h"
#include "Platform/mfc/CString.h"

class CFileException
{
public:
    enum
    {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    CFileException() = default;
    CFileException(int cause, LONG osError, const CString& fileName)
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName)
    {}

    // The cause that fits an errno value.
    static int causeFromErrno(int err);

    int m_cause = none;
    LONG m_lOsError = 0;
    CString m_strFileName;
};
