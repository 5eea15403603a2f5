/*
 * Finds the mounted removable drives and locates and reads files on them. The roots come from the
 * system's mount table, or from a list set in its place, and end with a slash so that a relative
 * path can be appended. File lookups split such a path into parts and leave the matching to
 * findDeviceEntry. Only the replacement list is shared state, and its lock guards it.
 */
#include "RemovableDrives.h"

#include "DeviceFileLookup.h"

#include "Platform/CodePage.h"
#include "Platform/Utf.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <system_error>

namespace
{
// A longer file is read only up to here, so its last line may be cut.
const size_t kDeviceFileLimit = 64 * 1024;

std::mutex& rootsLock()
{
    // Created on first use, so it is ready even when called while other statics are being set up.
    static std::mutex lock;
    return lock;
}

std::optional<std::vector<CString>>& injectedRoots()
{
    static std::optional<std::vector<CString>> roots;
    return roots;
}

// \040 and its kind stand for the blanks and tabs of a mount point.
std::string decodeMountField(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i)
    {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '7' &&
            field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7')
        {
            // Three octal digits make one byte: "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank.
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        }
        else
        {
            out += field[i];
        }
    }
    return out;
}

bool under(const std::string& path, const char* folder)
{
    const std::string prefix = std::string(folder) + "/";
    // The slash in the prefix keeps "/mediaX/usb" out, and the length test keeps out the bare
    // folder "/media/".
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}
} // namespace

std::vector<CString> parseRemovableMounts(const std::string& mountsText)
{
    std::vector<CString> roots;
    std::istringstream in(mountsText);
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream fields(line);
        std::string device;
        std::string mountPoint;
        if (!(fields >> device >> mountPoint))
            continue;
        // Decoded only after the line was split at blanks; decoding first would break a mount
        // point with a blank in its name in two.
        const std::string path = decodeMountField(mountPoint);
        // "/dev/sdb1 /media/usb vfat" gives the root "/media/usb/".
        if (under(path, "/media") || under(path, "/run/media") || under(path, "/mnt"))
            roots.push_back(CString(plat::utf8ToWide(path + "/")));
    }
    return roots;
}

std::vector<CString> removableDriveRoots()
{
    {
        std::lock_guard<std::mutex> hold(rootsLock());
        // An empty list that was set still counts and means no drives; only without a list is the
        // system asked.
        if (injectedRoots())
            return *injectedRoots();
    }
    std::FILE* f = std::fopen("/proc/self/mounts", "r");
    if (!f)
        return {};
    std::string text;
    char buffer[4096];
    size_t n = 0;
    // Read until nothing more comes, since files under /proc report no usable size in advance.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    std::fclose(f);
    return parseRemovableMounts(text);
}

void setRemovableDriveRoots(std::optional<std::vector<CString>> roots)
{
    std::lock_guard<std::mutex> hold(rootsLock());
    injectedRoots() = std::move(roots);
}

CString findDeviceFile(const CString& root, const wchar_t* relative)
{
    std::vector<CString> parts;
    std::wstring rest(relative ? relative : L"");
    while (!rest.empty())
    {
        const size_t slash = rest.find(L'/');
        // Empty parts are left out, so "/CONFIG//DEVICE.SYS" gives CONFIG and DEVICE.SYS.
        if (slash != 0)
            parts.emplace_back(rest.substr(0, slash).c_str());
        rest = slash == std::wstring::npos ? std::wstring() : rest.substr(slash + 1);
    }
    return findDeviceEntry(root, parts);
}

bool readDeviceTextLines(const CString& path, std::vector<CString>& lines)
{
    // Emptied first, so a file that cannot be opened leaves no old lines behind.
    lines.clear();
    std::FILE* f = std::fopen(plat::wideToUtf8(path.str()).c_str(), "rb");
    if (!f)
        return false;
    std::string bytes(kDeviceFileLimit, '\0');
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    std::wstring text;
    // A byte order mark decides the encoding. Without one the ANSI code page is tried, and UTF-8
    // only if that conversion fails.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE)
        text = plat::utf16leToWide(bytes.data() + 2, (bytes.size() - 2) & ~size_t(1));
    else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text = plat::utf8ToWide(std::string_view(bytes).substr(3));
    else if (!codepage::toWide(bytes, codepage::ansi, text))
        text = plat::utf8ToWide(bytes);
    size_t start = 0;
    // "a\r\n\r\nb\r\n" gives "a", an empty line and "b"; the line end at the close adds no further
    // line.
    while (start < text.size())
    {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        lines.push_back(CString(line));
        start = end + 1;
    }
    return true;
}

// Prefers the file already on the drive, then its existing folder, and only then the path as
// given. It creates nothing, so a missing folder is left to the caller.
CString deviceFileForWrite(const CString& root, const wchar_t* relative)
{
    const CString existing = findDeviceFile(root, relative);
    if (!existing.IsEmpty())
        return existing;
    // Here relative must not be null, although findDeviceFile accepts that.
    const std::wstring path(relative);
    const size_t slash = path.rfind(L'/');
    // Joined without a separator, so the root must end with a slash, as those from the mount table
    // do.
    if (slash == std::wstring::npos)
        return root + relative;
    const std::wstring folderPart = path.substr(0, slash);
    CString folder = findDeviceFile(root, folderPart.c_str());
    if (folder.IsEmpty())
        folder = root + CString(folderPart);
    // A folder that was looked up may come without its closing slash; this makes sure of one
    // before the name.
    if (folder.Right(1) != L"/")
        folder += L"/";
    return folder + CString(path.substr(slash + 1));
}
