/*
 * Turns wide paths into UTF-8, hands them to POSIX and C library calls and folds errors into
 * false, null or an end-of-file value. openFileW works in two stages: translateMode normalizes the
 * mode text and reports the encoding, then the opened stream has its byte-order mark skipped or
 * written. Only getModuleFolder keeps state, a per-thread buffer that its callers read directly.
 */
#include "zqFileSys.h"

#include "Platform/Utf.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
thread_local wchar_t t_moduleFolder[1024];

std::string narrowPath(const wchar_t* path)
{
    return path ? plat::wideToUtf8(path) : std::string();
}

enum class Bom
{
    None,
    Utf16le,
    Utf8
};

// Splits "w+, ccs=UTF-16LE" into the C library's mode and the byte-order mark the stream
// carries (the platform's names UNICODE and UTF-16LE both mean UTF-16LE).
std::string translateMode(const wchar_t* mode, Bom& bom)
{
    std::string text = plat::wideToUtf8(mode);
    bom = Bom::None;
    const size_t ccs = text.find("ccs=");
    if (ccs == std::string::npos)
        return text;
    std::string name = text.substr(ccs + 4);
    std::string base = text.substr(0, ccs);
    // Dropping the separators lets one fixed form be rebuilt: "w+, ccs=UNICODE" leaves "w+" and
    // returns "w+,ccs=UTF-16LE".
    while (!base.empty() && (base.back() == ',' || base.back() == ' '))
        base.pop_back();
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name == "UNICODE" || name == "UTF-16LE")
    {
        bom = Bom::Utf16le;
        return base + ",ccs=UTF-16LE";
    }
    if (name == "UTF-8")
    {
        bom = Bom::Utf8;
        return base + ",ccs=UTF-8";
    }
    return base + ",ccs=" + name;
}
} // namespace

bool createDirectoryW(const wchar_t* path)
{
    if (!path || !*path)
        return false;
    return ::mkdir(narrowPath(path).c_str(), 0777) == 0;
}

bool createFolder(const wchar_t* path)
{
    return createDirectoryW(path);
}

bool removeFolder(const wchar_t* path)
{
    if (!path || !*path)
        return false;
    return ::rmdir(narrowPath(path).c_str()) == 0;
}

bool deleteFileW(const wchar_t* path)
{
    if (!path || !*path)
        return false;
    struct stat st;
    const std::string p = narrowPath(path);
    // lstat looks at a link itself, so a link to a folder is not taken for a folder, and unlink
    // then removes the link and not its target.
    if (::lstat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    return ::unlink(p.c_str()) == 0;
}

FILE* openFileW(const wchar_t* path, const wchar_t* mode)
{
    if (!path || !*path || !mode || !*mode)
        return nullptr;
    Bom bom = Bom::None;
    const std::string cmode = translateMode(mode, bom);
    FILE* file = std::fopen(narrowPath(path).c_str(), cmode.c_str());
    if (!file || bom == Bom::None)
        return file;
    const char kind = cmode[0];
    if (kind == 'r')
    {
        const wint_t first = std::fgetwc(file);
        // A first character that is not the mark belongs to the text and goes back for the caller
        // to read.
        if (first != WEOF && first != 0xFEFF)
            std::ungetwc(first, file);
    }
    else if (kind == 'w' || (kind == 'a' && std::ftell(file) == 0))
    {
        // Written as a wide character, the mark is encoded by the stream itself: FF FE for
        // UTF-16LE, EF BB BF for UTF-8.
        std::fputwc(0xFEFF, file);
    }
    return file;
}

bool closeFile(FILE* file)
{
    return file && std::fclose(file) == 0;
}

wint_t readCharW(FILE* file)
{
    return file ? std::fgetwc(file) : WEOF;
}

int readCharA(FILE* file)
{
    return file ? std::fgetc(file) : EOF;
}

const wchar_t* getModuleFolder()
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return t_moduleFolder;
    // readlink adds no terminator; the byte held back from its size leaves room for this one.
    path[n] = 0;
    std::wstring wide = plat::utf8ToWide(path);
    const size_t slash = wide.rfind(L'/');
    // The copy includes the slash and needs one more place for the terminator, so the longest
    // folder text is 1023 characters.
    if (slash == std::wstring::npos || slash + 1 >= 1024)
        return t_moduleFolder;
    std::wmemcpy(t_moduleFolder, wide.c_str(), slash + 1);
    t_moduleFolder[slash + 1] = 0;
    return t_moduleFolder;
}

int64_t getClockTicks()
{
    // This is processor time used by the program, in units of CLOCKS_PER_SEC, so it hardly
    // advances while the program sleeps.
    return static_cast<int64_t>(std::clock());
}

FILE* openRegularFileW(const wchar_t* path, long long& size)
{
    size = 0;
    if (!path)
        return nullptr;
    FILE* file = std::fopen(plat::wideToUtf8(path).c_str(), "rb");
    if (!file)
        return nullptr;
    struct stat st;
    // Asking the open descriptor and not the path ties the type and size to the very file that was
    // opened.
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode))
    {
        std::fclose(file);
        return nullptr;
    }
    size = static_cast<long long>(st.st_size);
    return file;
}
