/*
 * Copies, moves, renames and deletes files and folders through std::filesystem. An operation turns
 * its source pattern into a sorted list of paths with expand, works out where each source lands,
 * and handles them one by one; the first failure stops it and leaves the earlier ones done. The
 * outcome goes through fail or succeed into a per-thread error number, so getShellLastError has to
 * be read on the same thread, before the next operation. File operations first run checkFilesOnly,
 * while folder operations take whatever the pattern matches.
 */
#include "ShellFileOps.h"

#include "FileInfoArray.h"
#include "Platform/Utf.h"

#include <algorithm>
#include <cerrno>
#include <cwctype>
#include <vector>

namespace fs = std::filesystem;

namespace
{
thread_local DWORD t_lastError = 0;

void defaultRename(const fs::path& from, const fs::path& to, std::error_code& ec)
{
    fs::rename(from, to, ec);
}

// Shared by the whole process, unlike the error number. Only moveFolderShell goes through it;
// renameFilesShell calls fs::rename directly.
ShellRenameFn g_rename = defaultRename;

bool fail(DWORD error)
{
    t_lastError = error;
    return false;
}

// A code of 0 is recorded as EIO, because 0 in the error number means success and must not go with
// a false return.
bool fail(const std::error_code& ec)
{
    return fail(ec.value() ? static_cast<DWORD>(ec.value()) : static_cast<DWORD>(EIO));
}

bool succeed()
{
    t_lastError = 0;
    return true;
}

bool hasWildcard(const std::wstring& s)
{
    return s.find_first_of(L"*?") != std::wstring::npos;
}

fs::path toPath(const wchar_t* p)
{
    return fs::path(plat::wideToUtf8(p ? p : L""));
}

// What a pattern names: the one path, or the entries of its folder that match its last part.
std::vector<fs::path> expand(const wchar_t* pattern)
{
    std::vector<fs::path> out;
    std::wstring text = pattern ? pattern : L"";
    // "a/b/" has to give the last part "b", not an empty one. The size test keeps a lone "/"
    // whole.
    while (text.size() > 1 && text.back() == L'/')
        text.pop_back();
    if (text.empty())
        return out;
    const size_t slash = text.rfind(L'/');
    const std::wstring last = slash == std::wstring::npos ? text : text.substr(slash + 1);
    std::error_code ec;
    if (!hasWildcard(last))
    {
        // exists follows links and answers false for a link whose target is gone; is_symlink still
        // finds the link itself, so it can be deleted or moved.
        if (fs::exists(toPath(text.c_str()), ec) || fs::is_symlink(toPath(text.c_str()), ec))
            out.push_back(toPath(text.c_str()));
        return out;
    }
    const std::wstring folder = slash == std::wstring::npos ? L"." : text.substr(0, slash + 1);
    // The error_code forms keep the iterator from throwing. A folder that can't be opened gives an
    // empty list, the same as no match.
    for (fs::directory_iterator it(toPath(folder.c_str()), ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
    {
        if (CFileInfoArray::matchesMask(plat::utf8ToWide(it->path().filename().string()), last))
            out.push_back(it->path());
    }
    // Directory order is unspecified; sorting makes it repeatable which source is handled first
    // and which are done when a later one fails.
    std::sort(out.begin(), out.end());
    return out;
}

bool isFolder(const fs::path& p)
{
    // is_directory follows links, so a link to a folder counts as a folder. A path whose status
    // can't be read counts as none.
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// Where a source lands: inside `to` when that is a folder or several sources go there, else `to`.
fs::path targetOf(const fs::path& source, const fs::path& to, bool intoFolder)
{
    return intoFolder ? to / source.filename() : to;
}

// One match that is not a folder is enough to pass. Copy and delete then skip the folders in a
// mixed match.
bool checkFilesOnly(const wchar_t* pattern)
{
    switch (matchesOnlyFolders(pattern))
    {
    case 0:
        return fail(static_cast<DWORD>(ENOENT));
    case 1:
        return fail(kShellErrorOnlyFolders);
    default:
        return true;
    }
}

// Copies a file or a whole tree, with links copied as links. Success is not recorded here, since
// the callers do that once, after the last source.
bool copyOne(const fs::path& source, const fs::path& target, bool silent)
{
    std::error_code ec;
    if (!silent && fs::exists(target, ec))
        return fail(static_cast<DWORD>(EEXIST));
    auto options = fs::copy_options::recursive | fs::copy_options::copy_symlinks;
    if (silent)
        options |= fs::copy_options::overwrite_existing;
    // fs::copy makes only the last level of a missing target folder; this makes the missing
    // parents too.
    if (isFolder(source))
        fs::create_directories(target, ec);
    if (!ec)
        fs::copy(source, target, options, ec);
    return ec ? fail(ec) : true;
}

// A folder whose removal would take everything with it is never a deletion target.
bool isRootPath(const fs::path& p)
{
    std::error_code ec;
    // Resolving ".." and links first makes a path such as "/usr/.." compare equal to "/".
    const fs::path canonical = fs::weakly_canonical(p, ec);
    return !ec && canonical == canonical.root_path();
}
} // namespace

DWORD getShellLastError()
{
    return t_lastError;
}

void setShellRenameFn(ShellRenameFn fn)
{
    g_rename = fn ? fn : defaultRename;
}

int matchesOnlyFolders(const wchar_t* pattern)
{
    const auto matches = expand(pattern);
    if (matches.empty())
        return 0;
    for (const auto& p : matches)
    {
        if (!isFolder(p))
            return 2;
    }
    return 1;
}

bool copyFilesShell(const wchar_t* from, const wchar_t* to, bool silent)
{
    if (!checkFilesOnly(from))
        return false;
    const fs::path dest = toPath(to);
    // A wildcard means a folder target even if it matches one file: "*.txt" to "out" creates "out"
    // and fills it, whereas "a.txt" to a missing "out" makes a file named "out".
    const bool intoFolder = hasWildcard(from) || isFolder(dest);
    std::error_code ec;
    if (intoFolder)
        fs::create_directories(dest, ec);
    for (const auto& source : expand(from))
    {
        if (isFolder(source))
            continue;
        if (!copyOne(source, targetOf(source, dest, intoFolder), silent))
            return false;
    }
    return succeed();
}

bool deleteFilesShell(const wchar_t* path, bool)
{
    if (!checkFilesOnly(path))
        return false;
    for (const auto& p : expand(path))
    {
        std::error_code ec;
        // remove also answers false, without an error, when the file is already gone; testing ec
        // as well lets that count as deleted.
        if (!isFolder(p) && !fs::remove(p, ec) && ec)
            return fail(ec);
    }
    return succeed();
}

bool renameFilesShell(const wchar_t* from, const wchar_t* to, bool silent)
{
    if (!checkFilesOnly(from))
        return false;
    const auto sources = expand(from);
    // One target name can't serve several sources, so a pattern is accepted only when it matches a
    // single path.
    if (sources.size() != 1)
        return fail(static_cast<DWORD>(EINVAL));
    fs::path target = toPath(to);
    // A bare new name stays in the source's folder: "a/x.txt" to "y.txt" gives "a/y.txt", not a
    // file in the working directory.
    if (!target.has_parent_path())
        target = sources[0].parent_path() / target;
    std::error_code ec;
    // silent lets a file be replaced, but never a folder.
    if (fs::exists(target, ec) && (!silent || isFolder(target)))
        return fail(static_cast<DWORD>(EEXIST));
    fs::rename(sources[0], target, ec);
    return ec ? fail(ec) : succeed();
}

bool copyFolderShell(const wchar_t* from, const wchar_t* to, bool silent)
{
    const auto sources = expand(from);
    if (sources.empty())
        return fail(static_cast<DWORD>(ENOENT));
    const fs::path dest = toPath(to);
    // An existing "b" receives "a" as "b/a"; if "b" doesn't exist, "b" itself becomes the copy.
    // moveFolderShell uses the same rule.
    const bool intoFolder = sources.size() > 1 || hasWildcard(from) || isFolder(dest);
    std::error_code ec;
    if (intoFolder)
        fs::create_directories(dest, ec);
    for (const auto& source : sources)
    {
        if (!copyOne(source, targetOf(source, dest, intoFolder), silent))
            return false;
    }
    return succeed();
}

bool deleteFolderShell(const wchar_t* path, bool)
{
    const auto targets = expand(path);
    if (targets.empty())
        return fail(static_cast<DWORD>(ENOENT));
    for (const auto& p : targets)
    {
        // Tested just before each removal, so targets earlier in the list are already deleted when
        // this refuses one.
        if (isRootPath(p))
            return fail(static_cast<DWORD>(EPERM));
        std::error_code ec;
        fs::remove_all(p, ec);
        if (ec)
            return fail(ec);
    }
    return succeed();
}

bool moveFolderShell(const wchar_t* from, const wchar_t* to, bool silent)
{
    const auto sources = expand(from);
    if (sources.empty())
        return fail(static_cast<DWORD>(ENOENT));
    const fs::path dest = toPath(to);
    const bool intoFolder = sources.size() > 1 || hasWildcard(from) || isFolder(dest);
    std::error_code ec;
    if (intoFolder)
        fs::create_directories(dest, ec);
    for (const auto& source : sources)
    {
        const fs::path target = targetOf(source, dest, intoFolder);
        const bool targetExists = fs::exists(target, ec) || fs::is_symlink(target, ec);
        if (targetExists && !silent)
            return fail(static_cast<DWORD>(EEXIST));
        // An existing target is merged into by copying, not renamed over: files of the same name
        // are replaced and the target's other files stay.
        if (!targetExists)
        {
            // The checks above may have left an error in ec, and a replacement rename might set ec
            // only on failure; a stale value would make its success look like a failure.
            ec.clear();
            g_rename(source, target, ec);
            if (!ec)
                continue;
        }
        // Another file system, or a target to merge into: copy, and drop the source only when
        // the copy is complete.
        if (!copyOne(source, target, silent))
            return false;
        fs::remove_all(source, ec);
        if (ec)
            return fail(ec);
    }
    return succeed();
}

wchar_t isDriveRoot(const wchar_t* path)
{
    if (!path)
        return 0;
    const std::wstring p = path;
    // "C:", "C:\" and "C:/" give 'C', with the letter's case kept; "C:\x" gives 0. The size tests
    // come first so that p[1] and p[2] exist when read.
    if ((p.size() == 2 || (p.size() == 3 && (p[2] == L'\\' || p[2] == L'/'))) && p[1] == L':' &&
        std::iswalpha(static_cast<wint_t>(p[0])))
        return p[0];
    return 0;
}

bool isUnderFolder(const wchar_t* folder, const wchar_t* path)
{
    if (!folder || !path)
        return false;
    const std::wstring f = folder, p = path;
    // There must be room for a separator and at least one more character, so a folder is not under
    // itself, with or without a trailing separator.
    if (p.size() < f.size() + 2)
        return false;
    for (size_t i = 0; i < f.size(); ++i)
    {
        if (std::towlower(static_cast<wint_t>(f[i])) != std::towlower(static_cast<wint_t>(p[i])))
            return false;
    }
    // Without this test "C:\abc" would count as lying under "C:\ab". The folder is expected
    // without a separator at its end.
    return p[f.size()] == L'\\' || p[f.size()] == L'/';
}
