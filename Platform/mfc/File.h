#pragma once
// The platform's binary file over a POSIX descriptor, with the open flags and the failure
// reporting (false, or the thrown CFileException) that the program's file code expects.

#include "Platform/mfc/FileException.h"

#include "Platform/WinTypes.h"
#include "Platform/mfc/CString.h"

class CFile
{
public:
    enum OpenFlags : UINT
    {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
        osNoBuffer = 0x10000,
        osWriteThrough = 0x20000,
        osRandomAccess = 0x40000,
        osSequentialScan = 0x80000,
    };
    enum SeekPosition
    {
        begin = 0,
        current = 1,
        end = 2,
    };
    static constexpr int hFileNull = -1;

    CFile() = default;
    // Opens at once; throws CFileException when the file cannot be opened.
    CFile(LPCTSTR fileName, UINT openFlags);
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    virtual BOOL Open(LPCTSTR fileName, UINT openFlags, CFileException* error = nullptr);
    virtual void Close();
    // Closes without raising anything.
    virtual void Abort();
    virtual UINT Read(void* buffer, UINT count);
    virtual void Write(const void* buffer, UINT count);
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void Flush();
    const CString& GetFilePath() const { return m_strFileName; }
    bool isOpen() const { return m_hFile != hFileNull; }

    int m_hFile = hFileNull;

protected:
    // The descriptor for the flags; false with `error` filled when the open fails.
    bool openDescriptor(LPCTSTR fileName, UINT openFlags, CFileException* error);
    [[noreturn]] void throwErrno(int err) const;

    CString m_strFileName;
    UINT m_nOpenFlags = 0;
};
