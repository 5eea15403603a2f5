#include "zqPoolBlock.h"

#include <sys/mman.h>

#include <cstdlib>
#include <functional>

namespace
{
// A large block is mapped: its pages come zeroed and are touched only as texts fill them, where
// the C library clears a reused heap area of a megabyte in full at every database open.
constexpr size_t kMappedBlock = 256 * 1024;
} // namespace

zqPoolBlock_C::zqPoolBlock_C(size_t size)
{
    if (size >= kMappedBlock)
    {
        void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        m_pBase = mapped == MAP_FAILED ? nullptr : static_cast<unsigned char*>(mapped);
    }
    else
    {
        m_pBase = static_cast<unsigned char*>(std::calloc(size ? size : 1, 1));
    }
    if (m_pBase)
    {
        m_nSize = size;
        m_nRemaining = size;
        m_pCursor = m_pBase;
    }
}

zqPoolBlock_C::~zqPoolBlock_C()
{
    if (m_pBase && m_nSize >= kMappedBlock)
        ::munmap(m_pBase, m_nSize);
    else
        std::free(m_pBase);
}

void* zqPoolBlock_C::alloc(size_t n)
{
    n = (n + kPoolAlign - 1) / kPoolAlign * kPoolAlign;
    if (!m_pBase || n > m_nRemaining)
        return nullptr;
    void* chunk = m_pCursor;
    m_pCursor += n;
    m_nRemaining -= n;
    return chunk;
}

bool zqPoolBlock_C::contains(const void* p) const
{
    const auto* b = static_cast<const unsigned char*>(p);
    return m_pBase && !std::less<const unsigned char*>()(b, m_pBase) &&
           std::less<const unsigned char*>()(b, m_pBase + m_nSize);
}
