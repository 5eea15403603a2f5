#pragma once
// Equal-size items handed out from large zero-filled blocks; a freed item is zeroed and
// reused. The whole pool is released at once by its destructor.

#include <cstddef>

class zqPoolBlock_C;

class zqFixedPool_C
{
public:
    // itemSize is raised to a machine word and rounded up to whole words; itemsPerBlock
    // becomes (itemsPerBlock / 64 + 1) x 64.
    zqFixedPool_C(size_t itemSize, int itemsPerBlock);
    ~zqFixedPool_C();
    zqFixedPool_C(const zqFixedPool_C&) = delete;
    zqFixedPool_C& operator=(const zqFixedPool_C&) = delete;

    // An all-zero item; null only when memory runs out.
    void* alloc();
    void free(void* item);
    // Releases every block; with freeSelf the pool object (made with new) goes too.
    void destroy(bool freeSelf);

    size_t itemSize() const { return m_nItemSize; }
    int itemsPerBlock() const { return m_nItemsPerBlock; }
    size_t blockBytes() const { return m_nBlockBytes; }
    int blockCount() const;

private:
    void computeSizes(size_t itemSize, int itemsPerBlock);
    bool addBlock();
    void releaseBlocks();

    size_t m_nBlockBytes = 0;
    size_t m_nItemSize = 0;
    int m_nItemsPerBlock = 0;
    zqPoolBlock_C* m_pBlocks = nullptr;
    void* m_pFreeList = nullptr;
};
