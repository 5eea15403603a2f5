#pragma once
// A mount a test made, undone (detached) when the test's scope ends, whatever way it ends.

#include <sys/mount.h>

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
} // namespace testenv
