/*
 * Answers questions about a stored path: what it names on disk, its size, and its folder and file
 * name parts. Disk queries go through statPath on each call, so results follow the file system.
 * Name parts are copied into one buffer per thread, so a result lasts until the next fileName or
 * folder call on that thread, whichever object makes it. A separate check decides whether a string
 * is a bare file name.
 */
#include "zqPath.h"

#include "zqStrFuncs.h"

#include "Platform/Utf.h"

#include <cstdlib>
#include <cwchar>
#include <sys/stat.h>
#include <type_traits>

namespace
{
thread_local wchar_t t_partBuffer[kPathPartChars];

bool statPath(const wchar_t* path, struct stat& st)
{
    // A null or empty path counts as not existing.
    if (!path || !*path)
        return false;
    return ::stat(plat::wideToUtf8(path).c_str(), &st) == 0;
}
} // namespace

zqPath_C::zqPath_C(const wchar_t* path, wchar_t separator) : m_cSeparator(separator)
{
    m_pPath = strDupW(path);
}

zqPath_C::~zqPath_C()
{
    std::free(m_pPath);
}

bool zqPath_C::isSeparatorChar(wchar_t ch) const
{
    return ch == m_cSeparator || ch == L'/' || ch == L'\\';
}

bool zqPath_C::isFolder() const
{
    struct stat st;
    return statPath(m_pPath, st) && S_ISDIR(st.st_mode);
}

bool zqPath_C::isFile() const
{
    struct stat st;
    // Anything that exists and is no directory counts as a file.
    return statPath(m_pPath, st) && !S_ISDIR(st.st_mode);
}

uint32_t zqPath_C::fileSize() const
{
    struct stat st;
    if (!statPath(m_pPath, st) || S_ISDIR(st.st_mode) || st.st_size < 0)
        return 0;
    // Larger files are reported as 4294967295; 0 may mean empty, missing or a folder.
    return st.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
}

int zqPath_C::folderLength(bool check) const
{
    if (check && !isFile())
        return -1;
    const int length = strLenW(m_pPath);
    // The length includes the separator: "a/b.txt" gives 2, and a path without one gives 0.
    for (int i = length - 1; i >= 0; --i)
        if (isSeparatorChar(m_pPath[i]))
            return i + 1;
    return 0;
}

const wchar_t* zqPath_C::fileName(bool withoutExtension) const
{
    const int length = strLenW(m_pPath);
    if (length == 0)
        return nullptr;
    const wchar_t* name = m_pPath + folderLength(false);
    int n = strLenW(name);
    // A name that starts with a dot is kept whole. Otherwise the cut is at the first dot:
    // "a.tar.gz" gives "a".
    if (withoutExtension && n > 0 && name[0] != L'.')
    {
        if (const wchar_t* dot = std::wcschr(name, L'.'))
            n = static_cast<int>(dot - name);
    }
    // One place is needed for the terminator.
    if (n >= kPathPartChars)
        return nullptr;
    std::wmemcpy(t_partBuffer, name, static_cast<size_t>(n));
    t_partBuffer[n] = 0;
    return t_partBuffer;
}

const wchar_t* zqPath_C::folder(bool check) const
{
    const int n = folderLength(check);
    // A failed check gives an empty string; null means the folder does not fit.
    if (n < 0)
    {
        t_partBuffer[0] = 0;
        return t_partBuffer;
    }
    if (n >= kPathPartChars)
        return nullptr;
    if (n > 0)
        std::wmemcpy(t_partBuffer, m_pPath, static_cast<size_t>(n));
    t_partBuffer[n] = 0;
    return t_partBuffer;
}

namespace
{
template <class Char> bool isPlainName(const Char* name)
{
    if (!name || !*name || (name[0] == '.' && !name[1]))
        return false;
    for (const Char* p = name; *p; ++p)
    {
        const auto c = static_cast<unsigned long>(static_cast<std::make_unsigned_t<Char>>(*p));
        // Two dots in a row are refused anywhere, so "a..b" fails too. Reading p[1] is in bounds
        // because the terminator follows the last character.
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F || (c == '.' && p[1] == '.'))
            return false;
    }
    return true;
}
} // namespace

bool zqIsPlainFileName(const wchar_t* name)
{
    return isPlainName(name);
}

bool zqIsPlainFileName(const char* name)
{
    return isPlainName(name);
}
