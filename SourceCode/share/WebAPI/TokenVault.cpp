/*
 * Keeps one user's token in a file that is replaced whole on each save and checked before each
 * read. The first line names the user and the rest is the token, so load can refuse an entry of
 * someone else.
 */
#include "TokenVault.h"

#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        // A write may take only part of the bytes, so the loop goes on from done; an interrupted
        // call is repeated.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}
} // namespace

CTokenFile::CTokenFile(std::string path) : m_strPath(std::move(path))
{
    if (m_strPath.empty())
        m_strPath = plat::localAppDataFolder() + "/Lapmira/web_token";
}

bool CTokenFile::save(int uid, const std::wstring& token)
{
    // A file already absent counts as erased. The uid plays no part, as there is only one entry.
    if (token.empty())
        return ::unlink(m_strPath.c_str()) == 0 || errno == ENOENT;
    const size_t slash = m_strPath.rfind('/');
    if (slash != std::string::npos && !plat::ensureFolder(m_strPath.substr(0, slash)))
        return false;
    // Written under a new name with owner-only rights from its creation, then renamed, so no
    // moment exists in which the file is readable by others or holds half a token.
    std::string part = m_strPath + ".XXXXXX";
    // mkstemp replaces the X's in part itself. The new file lies in the target's folder, which
    // lets rename swap it in atomically.
    const int fd = ::mkstemp(part.data());
    if (fd < 0)
        return false;
    const std::string bytes = std::to_string(uid) + "\n" + plat::wideToUtf8(token);
    // Flushed before the rename, so a crash cannot leave the final name on unwritten data.
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    // close stands first so that it runs even when ok is already false.
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = std::rename(part.c_str(), m_strPath.c_str()) == 0;
    if (!ok)
        ::unlink(part.c_str());
    return ok;
}

std::wstring CTokenFile::load(int uid)
{
    const int fd = ::open(m_strPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st
    {
    };
    std::string bytes;
    // Asked of the open descriptor, so the answers concern the very file being read. Mode 0600 &
    // 077 is 0 and passes; 0640 gives 040 and is refused.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0 &&
        st.st_size < 64 * 1024)
    {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    // A refused file leaves bytes empty, finds no line feed and ends here too. "12\nabc" yields
    // "abc" for uid 12 and nothing for uid 1.
    const size_t lf = bytes.find('\n');
    if (lf == std::string::npos || bytes.substr(0, lf) != std::to_string(uid))
        return {};
    return plat::utf8ToWide(std::string_view(bytes).substr(lf + 1));
}
