#pragma once
// The narrow text file every session writer writes: the bytes go through plat::CReplaceFile
// and replace the target only when all of them were written, so a failed, abandoned or killed
// export never leaves a partial file. Numbers are formatted with std::to_chars, which
// knows no locale, so a '.' is the decimal point whatever the user's locale.

#include "Platform/ReplaceFile.h"
#include "Platform/WinTypes.h"
#include "Platform/mfc/CString.h"

#include <cstdint>
#include <string>
#include <string_view>

class CExportTextFile
{
public:
    CExportTextFile() = default;
    // An uncommitted temporary file is removed.
    ~CExportTextFile();
    CExportTextFile(const CExportTextFile&) = delete;
    CExportTextFile& operator=(const CExportTextFile&) = delete;

    // Makes the temporary file in the target's folder; false (with error()) when it cannot.
    bool create(const CString& path);

    void put(std::string_view text)
    {
        m_buf.append(text);
        if (m_buf.size() >= kFlushAt)
            flush();
    }
    void put(char c)
    {
        m_buf.push_back(c);
        if (m_buf.size() >= kFlushAt)
            flush();
    }
    // Decimal integer, zero-padded to `width` digits (a minus sign counts toward the width, as
    // printf's "%05d" counts it).
    void putInt(int64_t value, int width = 0);
    // Fixed notation with `decimals` digits after the point, rounded as printf's "%.*f".
    void putFixed(double value, int decimals);
    // Wide text in the ANSI code page of a system of the display language (932 for Japanese,
    // 950 for Traditional Chinese, Windows-1252 for the others), as the spreadsheet or text
    // program the file is made for reads it there; a character it cannot hold becomes '#'. The
    // language is the one of the file's create(), so a switch during an export leaves one code
    // page in the file.
    void putAnsi(const CString& text);

    // Writes what is buffered, closes and renames the temporary file onto the target; false
    // (with error()) when any write, the close or the rename failed, and the temporary file is
    // removed then.
    bool commit();
    const CString& error() const { return m_strError; }
    // The errno of that failure (EINVAL for a file without a name), for a caller that says it
    // in its own message; 0 while nothing failed.
    int errorNumber() const { return m_nErrno; }

private:
    static constexpr size_t kFlushAt = 1 << 20;
    void flush();
    void fail(int err);
    void discard();

    std::string m_buf;
    std::string m_targetPath;
    plat::CReplaceFile m_file;
    UINT m_nCodePage = 1252;
    bool m_bOpen = false;
    bool m_bFailed = false;
    int m_nErrno = 0;
    CString m_strError;
};

// A writer's result `done`, its errno (errorNumber()) handed to *err, when asked, once it failed.
template <class Writer> bool keepWriteError(bool done, const Writer& writer, int* err)
{
    if (err)
        *err = done ? 0 : writer.errorNumber();
    return done;
}

// The same number forms for texts built in memory.
void appendInt(std::string& out, int64_t value, int width = 0);
void appendFixed(std::string& out, double value, int decimals);
void appendFixedW(CString& out, double value, int decimals);
void appendIntW(CString& out, int64_t value, int width = 0);
