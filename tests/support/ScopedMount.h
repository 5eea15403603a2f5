#pragma once
// A mount a test made, undone (detached) when the test's scope ends, whatever way it ends.

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace testenv
{
class ScopedUnmount
{
public:
    explicit ScopedUnmount(std::string at) : m_at(std::move(at)) {}
    ~ScopedUnmount() { ::umount2(m_at.c_str(), MNT_DETACH); }
    ScopedUnmount(const ScopedUnmount&) = delete;
    ScopedUnmount& operator=(const ScopedUnmount&) = delete;

private:
    std::string m_at;
};

// The folder bound over itself read-only, as a card with its write switch on: writes below it
// fail with EROFS for root too, where a mode would not stop root. Empty when done, else why the
// kernel refused (the test then skips); undone by a ScopedUnmount of the folder.
inline std::string mountReadOnly(const std::string& folder)
{
    if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0)
        return std::string("bind mount refused: ") + std::strerror(errno);
    if (::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
    {
        const std::string why = std::string("read-only remount refused: ") + std::strerror(errno);
        ::umount2(folder.c_str(), MNT_DETACH);
        return why;
    }
    return {};
}
} // namespace testenv
