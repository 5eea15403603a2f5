#include "ReportPageFiles.h"

#include "DebugLog.h"
#include "ShellHelpers.h"

#include "Platform/ReplaceFile.h"
#include "Platform/Utf.h"

#include <cerrno>
#include <filesystem>
#include <mutex>

namespace
{
std::filesystem::path fsPath(const CString& path)
{
    return std::filesystem::path(plat::wideToUtf8(path.str()));
}

// Owns the folder for the run; its destructor runs at exit.
class CPageFolder
{
public:
    ~CPageFolder() { remove(); }

    CString get()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_path.IsEmpty())
        {
            const CString made = makeTempWorkFolder();
            // Only a folder made for us: never the temporary folder itself, which comes back
            // when no new folder can be made, and which must not be removed at exit.
            if (!made.IsEmpty() && isInsideTempWorkFolder(made + L"/page.htm"))
                m_path = made;
        }
        return m_path;
    }

    void remove()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_path.IsEmpty())
            return;
        std::error_code ec;
        std::filesystem::remove_all(fsPath(m_path), ec);
        m_path.Empty();
    }

private:
    std::mutex m_mutex;
    CString m_path;
};

CPageFolder& pageFolder()
{
    static CPageFolder folder;
    return folder;
}
} // namespace

CString reportPageFolder()
{
    return pageFolder().get();
}

void removeReportPageFolder()
{
    pageFolder().remove();
}

bool writeReportPageFile(const CString& path, const CString& text, const wchar_t* failLogLine, int* err)
{
    bool ok = false;
    int failure = ENOENT;
    // Whole or not at all: an export cut short must not leave half a page under the user's name.
    if (!path.IsEmpty())
        ok = plat::replaceFile(plat::wideToUtf8(path.str()), "\xFF\xFE" + plat::wideToUtf16le(text.str()), &failure);
    if (err)
        *err = ok ? 0 : failure;
    if (!ok)
        writeDebugLog(failLogLine);
    return ok;
}

CString CPageFileCounter::nextName(const wchar_t* pattern)
{
    CString name;
    name.Format(plat::runtimeFormat(pattern), m_nNext);
    m_nNext = (m_nNext + 1) % 5;
    return name;
}
