/*
 * Cuts blocks into equal items and links the free ones through their own first word, so the free
 * list needs no memory of its own. alloc takes the head of that list and calls addBlock when it is
 * empty; free puts an item back at the head. The blocks form a second list, used to release them,
 * after which every item handed out is invalid.
 */
#include "zqFixedPool.h"

#include "zqPoolBlock.h"

#include <cstring>
#include <new>

zqFixedPool_C::zqFixedPool_C(size_t itemSize, int itemsPerBlock)
{
    computeSizes(itemSize, itemsPerBlock);
    // A failure here is not reported; the free list stays empty and alloc tries again.
    addBlock();
}

zqFixedPool_C::~zqFixedPool_C()
{
    releaseBlocks();
}

void zqFixedPool_C::computeSizes(size_t itemSize, int itemsPerBlock)
{
    // The free list's link lives in each free item's first word.
    if (itemSize < kPoolAlign)
        itemSize = kPoolAlign;
    m_nItemSize = (itemSize + kPoolAlign - 1) / kPoolAlign * kPoolAlign;
    if (itemsPerBlock < 0)
        itemsPerBlock = 0;
    // Rounds up past the multiple: 0 gives 64, 64 gives 128 and 100 gives 128.
    m_nItemsPerBlock = (itemsPerBlock / 64 + 1) * 64;
    m_nBlockBytes = m_nItemSize * static_cast<size_t>(m_nItemsPerBlock);
}

bool zqFixedPool_C::addBlock()
{
    auto* block = new (std::nothrow) zqPoolBlock_C(m_nBlockBytes);
    if (!block || !block->isValid())
    {
        delete block;
        return false;
    }
    auto* first = static_cast<unsigned char*>(block->alloc(m_nBlockBytes));
    for (int i = 0; i < m_nItemsPerBlock; ++i)
    {
        unsigned char* item = first + static_cast<size_t>(i) * m_nItemSize;
        void* next = (i + 1 < m_nItemsPerBlock) ? item + m_nItemSize : nullptr;
        std::memcpy(item, &next, sizeof next);
    }
    // Blocks are only added when the free list is empty, so the new items are all of it.
    m_pFreeList = first;
    block->setNext(m_pBlocks);
    m_pBlocks = block;
    return true;
}

void* zqFixedPool_C::alloc()
{
    if (!m_pFreeList && !addBlock())
        return nullptr;
    void* item = m_pFreeList;
    std::memcpy(&m_pFreeList, item, sizeof m_pFreeList);
    // Clearing the link word is enough, since the rest is still zero from the new block or from
    // free.
    std::memset(item, 0, sizeof(void*));
    return item;
}

void zqFixedPool_C::free(void* item)
{
    if (!item)
        return;
    std::memset(item, 0, m_nItemSize);
    // The link must be written after the zeroing, which would otherwise wipe it.
    std::memcpy(item, &m_pFreeList, sizeof m_pFreeList);
    m_pFreeList = item;
}

void zqFixedPool_C::releaseBlocks()
{
    while (m_pBlocks)
    {
        zqPoolBlock_C* next = m_pBlocks->next();
        delete m_pBlocks;
        m_pBlocks = next;
    }
    m_pFreeList = nullptr;
}

void zqFixedPool_C::destroy(bool freeSelf)
{
    // Both lists are null after this, so the destructor run by the delete finds nothing left to
    // release.
    releaseBlocks();
    if (freeSelf)
        delete this;
}

int zqFixedPool_C::blockCount() const
{
    int n = 0;
    for (const zqPoolBlock_C* b = m_pBlocks; b; b = b->next())
        ++n;
    return n;
}
