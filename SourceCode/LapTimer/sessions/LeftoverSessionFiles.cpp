/*
 * Sweeps the sessions folder for database files whose session is no longer in the list. The list
 * is asked first which ids have rows, which are pending and which range it has issued; the
 * folder's names are then read and parsed into ids. A file goes only when its name has exactly the
 * expected form, none of its ids is pending and at least one is gone. If the owners cannot be
 * read, nothing is removed.
 */
#include "LeftoverSessionFiles.h"

#include "DebugLog.h"
#include "RegistrySetting.h"
#include "SessListDb.h"
#include "StorePath.h"

#include "Platform/Utf.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A decimal id as the program writes it (%d of a positive number): no sign, no leading zero.
bool takeId(std::string_view& rest, int* id)
{
    // At most ten digits are read, which cannot overflow the long long below; an eleventh digit or
    // a value above 2147483647 is refused. The view moves on only when an id was taken.
    size_t n = 0;
    while (n < rest.size() && n < 10 && rest[n] >= '0' && rest[n] <= '9')
        ++n;
    if (n == 0 || rest[0] == '0' || (n < rest.size() && rest[n] >= '0' && rest[n] <= '9'))
        return false;
    long long value = 0;
    for (size_t i = 0; i < n; ++i)
        value = value * 10 + (rest[i] - '0');
    if (value > 0x7fffffff)
        return false;
    *id = static_cast<int>(value);
    rest.remove_prefix(n);
    return true;
}

bool takePrefix(std::string_view& rest, std::string_view prefix)
{
    if (rest.substr(0, prefix.size()) != prefix)
        return false;
    rest.remove_prefix(prefix.size());
    return true;
}

bool contains(const std::vector<int>& sorted, int id)
{
    return std::binary_search(sorted.begin(), sorted.end(), id);
}
} // namespace

// The whole name must match: "sana_12_7.db-wal" gives 12 and 7, while "sess_012.db" and
// "sess_5.db.bak" give nothing. The upload form takes one id, so "upload_sana_12_7.db" is refused
// as well.
std::vector<int> CLeftoverSessionFiles::sessionIdsOfName(const std::string& name)
{
    std::string_view rest(name);
    std::vector<int> ids;
    int id = 0;
    if (takePrefix(rest, "sess_") || takePrefix(rest, "upload_sana_"))
    {
        if (!takeId(rest, &id))
            return {};
        ids.push_back(id);
    }
    else if (takePrefix(rest, "sana_"))
    {
        if (!takeId(rest, &id))
            return {};
        ids.push_back(id);
        if (takePrefix(rest, "_"))
        {
            if (!takeId(rest, &id))
                return {};
            ids.push_back(id);
        }
    }
    else
        return {};
    if (!takePrefix(rest, ".db"))
        return {};
    if (rest.empty() || rest == "-journal" || rest == "-wal" || rest == "-shm")
        return ids;
    return {};
}

int CLeftoverSessionFiles::run()
{
    const CString folder = sessionsFolderOf(CRegistrySetting::g_GetWorkspaceLocation());
    if (folder.IsEmpty())
        return 0;
    CSessListDb::FileOwners_S owners = m_sessions.queryFileOwners();
    if (!owners.read || owners.keptUpTo < 0)
    {
        if (owners.read)
            writeDebugLog(L"[CLeftoverSessionFiles] a damaged list is kept beside: no file is swept\n");
        return 0;
    }
    // The lookups in both lists are binary searches and need them sorted.
    std::sort(owners.rows.begin(), owners.rows.end());
    std::sort(owners.pending.begin(), owners.pending.end());
    // Gone: given out by this list, not a kept list's, and named by no row.
    const auto gone = [&](int id) {
        // With ids issued up to 40, kept up to 10 and rows 12 and 15, id 14 is gone, while 8, 15
        // and 41 are not.
        return id <= owners.issuedUpTo && id > owners.keptUpTo && !contains(owners.rows, id);
    };

    // Every look and every removal is relative to the one folder opened here, and no link is
    // followed: a name swapped for a link meanwhile cannot send a removal anywhere else.
    const int dirFd = ::open(plat::wideToUtf8(folder.str()).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return 0;
    // The directory stream takes over the descriptor it is given and closes it with closedir, so
    // it gets a duplicate and dirFd stays open for the checks and removals below.
    const int listFd = ::dup(dirFd);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir)
    {
        if (listFd >= 0)
            ::close(listFd);
        ::close(dirFd);
        return 0;
    }
    // All names are collected before the first removal, because what readdir returns for entries
    // changed during a scan is not defined.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
        names.emplace_back(entry->d_name);
    ::closedir(dir);

    int removed = 0;
    for (const std::string& name : names)
    {
        const std::vector<int> ids = sessionIdsOfName(name);
        if (ids.empty())
            continue;
        // One gone id is enough: with the numbers above, "sana_15_14.db" is removed although 15 is
        // still listed. A pending id keeps the file whatever the other one is.
        if (std::any_of(ids.begin(), ids.end(), [&](int id) { return contains(owners.pending, id); }) ||
            std::none_of(ids.begin(), ids.end(), gone))
            continue;
        struct stat st;
        // Links, folders and other entries that are not regular files stay, even under a matching
        // name.
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        CString line;
        if (::unlinkat(dirFd, name.c_str(), 0) == 0)
        {
            ++removed;
            line.Format(L"[CLeftoverSessionFiles] %s of no listed session removed\n",
                        CString(plat::utf8ToWide(name)).GetString());
        }
        else
        {
            line.Format(L"[CLeftoverSessionFiles] %s of no listed session could not be removed: %s\n",
                        CString(plat::utf8ToWide(name)).GetString(),
                        CString(plat::utf8ToWide(std::strerror(errno))).GetString());
        }
        writeDebugLog(line);
    }
    ::close(dirFd);
    return removed;
}
