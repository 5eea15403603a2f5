#include "zqPoolBlock.h"

#include <cstdlib>
#include <functional>

zqPoolBlock_C::zqPoolBlock_C(size_t size)
{
    m_pBase = static_cast<unsigned char*>(std::calloc(size ? size : 1, 1));
    if (m_pBase)
    {
        m_nSize = size;
        m_nRemaining = size;
        m_pCursor = m_pBase;
    }
}

zqPoolBlock_C::~zqPoolBlock_C()
{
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
