#pragma once
// A workspace's sessions folder on a disk of its own (a tmpfs of a given size, mounted before the
// program's first start): a small one fills up as a real disk does, and files moved into it come
// across file systems, as they do from a temporary folder on another disk. Needs root with
// CAP_SYS_ADMIN (LAPMIRA_NEEDS_KERNEL_HELD_KILLS).

#include "support/KilledProgram.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace testenv
{
class CSessionsDisk
{
public:
    CSessionsDisk(const CUserHome& home, const std::string& size) : m_at(home.sessionsDir())
    {
        std::filesystem::create_directories(m_at);
        m_bMounted = mount("lapmira-pkg", m_at.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~CSessionsDisk()
    {
        if (m_bMounted)
            umount2(m_at.c_str(), MNT_DETACH);
    }
    CSessionsDisk(const CSessionsDisk&) = delete;
    CSessionsDisk& operator=(const CSessionsDisk&) = delete;

    bool mounted() const { return m_bMounted; }
    // Room again on the full disk.
    bool grow() const { return mount("lapmira-pkg", m_at.c_str(), "tmpfs", MS_REMOUNT, "size=256m") == 0; }
    // Every free block taken by a file of another program's (`name` in the folder): true once a
    // write met ENOSPC.
    bool fill(const std::string& name) const
    {
        std::FILE* file = std::fopen((m_at + "/" + name).c_str(), "wb");
        if (!file)
            return false;
        const std::vector<char> block(64 * 1024, '\0');
        std::setvbuf(file, nullptr, _IONBF, 0);
        while (std::fwrite(block.data(), 1, block.size(), file) == block.size())
        {
        }
        // What is left is smaller than a block: byte by byte to the last one.
        while (std::fwrite(block.data(), 1, 1, file) == 1)
        {
        }
        const bool full = errno == ENOSPC;
        std::fclose(file);
        return full;
    }

private:
    std::string m_at;
    bool m_bMounted = false;
};
} // namespace testenv
