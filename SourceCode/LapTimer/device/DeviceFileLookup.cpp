/*
 * Finds files on a device's storage by the names the device wrote, ignoring case, and keeps the
 * result inside the given root. The public lookups go through findBelowRoot, which checks the name
 * parts, lets findBelow descend one folder level per part, and has isWithin confirm the place of
 * the match. Failures come back as an empty string; companionDeviceFile alone falls back to a path
 * that need not exist.
 */
#include "DeviceFileLookup.h"

#include "SessPackageFormat.h"

#include "Platform/Utf.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// The entries of `folder` named `name` without case, an exact match first.
std::vector<fs::path> findEntries(const fs::path& folder, const CString& name)
{
    // The exact path is tested directly and goes first. If the folder cannot be listed, that
    // match, if there is one, is still returned.
    std::vector<fs::path> found;
    std::error_code ec;
    const fs::path exact = folder / plat::wideToUtf8(name.str());
    if (fs::exists(exact, ec))
        found.push_back(exact);
    fs::directory_iterator it(folder, ec);
    if (ec)
        return found;
    for (const fs::directory_entry& entry : it)
    {
        const CString entryName(plat::utf8ToWide(entry.path().filename().string()));
        // The exact path is skipped here because it is already in the list.
        if (entry.path() != exact && entryName.CompareNoCase(name.GetString()) == 0)
            found.push_back(entry.path());
    }
    return found;
}

// The first regular file that parts[index..] name below `folder`. On a copy of the storage on
// a file system that tells case apart, "BEACON" and "beacon" may both exist: each is tried.
fs::path findBelow(const fs::path& folder, const std::vector<CString>& parts, size_t index, bool foldersToo)
{
    // A depth-first search that backs up: if "BEACON" lacks the next part, the loop goes on with
    // "beacon". The depth equals the number of parts, and index must be below parts.size().
    for (const fs::path& entry : findEntries(folder, parts[index]))
    {
        std::error_code ec;
        if (index + 1 == parts.size())
        {
            if (fs::is_regular_file(entry, ec) || (foldersToo && fs::is_directory(entry, ec)))
                return entry;
            continue;
        }
        const fs::path found = findBelow(entry, parts, index + 1, foldersToo);
        if (!found.empty())
            return found;
    }
    return {};
}

bool isWithin(const fs::path& file, const fs::path& root)
{
    // canonical resolves links and fails for a path that does not exist, which counts as outside.
    // Comparing component by component keeps "/data/ab" from passing as part of "/data/a", as a
    // plain text prefix would.
    std::error_code ec;
    const fs::path realRoot = fs::canonical(root, ec);
    if (ec)
        return false;
    const fs::path realFile = fs::canonical(file, ec);
    if (ec)
        return false;
    auto r = realRoot.begin();
    auto f = realFile.begin();
    for (; r != realRoot.end(); ++r, ++f)
    {
        // The end test must come first, since a file path shorter than the root has no component
        // left to compare.
        if (f == realFile.end() || *r != *f)
            return false;
    }
    return true;
}
} // namespace

namespace
{
CString findBelowRoot(const CString& root, const std::vector<CString>& parts, bool foldersToo)
{
    if (root.IsEmpty() || parts.empty())
        return CString();
    const fs::path rootPath(plat::wideToUtf8(root.str()));
    for (const CString& part : parts)
    {
        // All parts are checked before the disk is touched, so ".." cannot climb out of the root.
        // Links can still lead elsewhere, which is why isWithin looks at the match afterwards.
        if (!isPlainFileName(part))
            return CString();
    }
    const fs::path found = findBelow(rootPath, parts, 0, foldersToo);
    if (found.empty() || !isWithin(found, rootPath))
        return CString();
    return CString(plat::utf8ToWide(found.string()));
}
} // namespace

CString findDeviceFile(const CString& root, const std::vector<CString>& parts)
{
    return findBelowRoot(root, parts, false);
}

CString findDeviceEntry(const CString& root, const std::vector<CString>& parts)
{
    if (parts.empty())
    {
        // With no parts the root comes back exactly as given, provided it is an existing folder.
        std::error_code ec;
        return !root.IsEmpty() && fs::is_directory(fs::path(plat::wideToUtf8(root.str())), ec) ? root : CString();
    }
    return findBelowRoot(root, parts, true);
}

bool hasExtensionNoCase(const CString& name, const wchar_t* ext)
{
    const CString dot(ext);
    // The name must be longer than the extension: "RUN1.BIN" matches ".bin", but a file called
    // just ".bin" does not.
    return name.GetLength() > dot.GetLength() && name.Right(dot.GetLength()).CompareNoCase(dot) == 0;
}

CString companionDeviceFile(const CString& path, const wchar_t* ext)
{
    const std::wstring& text = path.str();
    const size_t slash = text.find_last_of(L'/');
    const size_t dot = text.find_last_of(L'.');
    // A dot before the last slash belongs to a folder, as in "a.b/RUN1", and a dot at the very end
    // has no extension after it; both count as no extension.
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash) || dot + 1 == text.size())
        return CString();
    const CString stem(text.substr(0, dot));
    // For "log/RUN1.bin" the slash is at 3 and the dot at 8, giving folder "log", name "RUN1" and
    // stem "log/RUN1". A path without a slash is looked up in the current folder.
    const size_t nameAt = slash == std::wstring::npos ? 0 : slash + 1;
    const CString folder = slash == std::wstring::npos ? CString(L".") : CString(text.substr(0, slash));
    const CString found = findDeviceFile(folder, {CString(text.substr(nameAt, dot - nameAt)) + ext});
    // A match keeps the spelling found on disk; the fallback uses ext exactly as passed.
    return found.IsEmpty() ? stem + ext : found;
}
