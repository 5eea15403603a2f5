#pragma once
// The platform's buffered text file over a C stream. In text mode lines are narrow text in
// the ANSI code page; in binary mode they are UTF-16LE code units. Nothing translates line
// ends: what is written is what the caller gives.

#include "Platform/mfc/File.h"

#include <cstdio>

class CStdioFile : public CFile
{
public:
    CStdioFile() = default;
    // Opens at once; throws CFileException when the file cannot be opened.
    CStdioFile(LPCTSTR fileName, UINT openFlags);
    ~CStdioFile() override;

    BOOL Open(LPCTSTR fileName, UINT openFlags, CFileException* error = nullptr) override;
    void Close() override;
    void Abort() override;
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override;
    ULONGLONG GetLength() const override;
    void Flush() override;

    // The next line without its line feed; false at the end of the file.
    virtual BOOL ReadString(CString& line);
    virtual void WriteString(LPCTSTR text);

    FILE* m_pStream = nullptr;

protected:
    // Bytes of one line into `line` (line feed included when it came); false at the end.
    bool readNarrowLine(std::string& line, size_t maxBytes);
    // UTF-16LE units up to and including U+000A; false when nothing was left.
    bool readUnitLine(std::u16string& line);
};
