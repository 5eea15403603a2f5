#pragma once
// The text file almost every part of the program reads and writes. Opened for reading as
// text it looks for the UTF-16LE byte-order mark and then reads UTF-16LE lines, else narrow
// lines in a code page; opened with modeWriteUnicode it writes UTF-16LE after the mark, else
// narrow code-page text. Line ends are read without CR LF and written exactly as given.

#include "Platform/mfc/StdioFile.h"

class CStdioFileEx : public CStdioFile
{
public:
    // OR-ed into the open flags; the platform file also sees it (as write-through).
    static constexpr UINT modeWriteUnicode = 0x20000;

    CStdioFileEx() = default;
    // Opens at once; throws CFileException when the file cannot be opened.
    CStdioFileEx(LPCTSTR fileName, UINT openFlags);

    BOOL Open(LPCTSTR fileName, UINT openFlags, CFileException* error = nullptr) override;
    BOOL ReadString(CString& line) override;
    void WriteString(LPCTSTR text) override;

    // The Unicode rule of opening: remembers the changed flags and returns them.
    UINT processFlags(LPCTSTR fileName, UINT openFlags);
    // True when the file begins with FF FE.
    static bool isFileUnicode(LPCTSTR fileName);
    // Characters in the open file (UTF-16 units after the mark for a Unicode file); 0 when closed.
    ULONGLONG getCharCount() const;
    void setCodePage(UINT codePage) { m_nCodePage = codePage; }
    bool isUnicodeText() const { return m_bIsUnicodeText; }
    static UINT getUserAnsiCodePage();

    // Code page -1 is the ANSI code page. Characters written without the terminator.
    static int multiByteToWide(const char* text, wchar_t* buffer, int bufferChars, UINT codePage);
    // Bytes the converted text needs, its terminator included.
    static int getMultiByteLength(const wchar_t* text, UINT codePage);
    // Bytes written without the terminator; what the code page cannot show becomes '#'.
    static int wideToMultiByte(const wchar_t* text, char* buffer, int bufferBytes, UINT codePage);

    // Longest narrow line one ReadString returns; a longer one comes in several calls.
    static constexpr size_t kNarrowLineBytes = 4095;

protected:
    bool m_bIsUnicodeText = false;
    UINT m_nFlags = 0;
    UINT m_nCodePage = static_cast<UINT>(-1);
};
