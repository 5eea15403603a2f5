#pragma once
// Interned wide texts: equal texts give one pointer, so holders compare names by pointer.
// The texts live as long as the pool.

#include <cstddef>
#include <cstdint>
#include <memory>

class zqHashTable_C;
class zqPoolBlock_C;

// h = h x 9 + character over the text, unsigned 32-bit.
uint32_t strPoolHash(const wchar_t* text, int length);

class zqStrPool_C
{
public:
    explicit zqStrPool_C(size_t firstBlockSize);
    ~zqStrPool_C();
    zqStrPool_C(const zqStrPool_C&) = delete;
    zqStrPool_C& operator=(const zqStrPool_C&) = delete;

    // The pooled copy of the text. A text too large for the newest block gets a fresh copy
    // of its own on every call (not shared).
    const wchar_t* intern(const wchar_t* text);
    // True for the shared empty text and for pointers inside the pool's blocks.
    bool owns(const void* p) const;
    const wchar_t* newEntry(int length, const wchar_t* text, uint32_t hash);
    // The destructor followed by the release of a pool made with new.
    void deletingDestructor();

    // Bytes an entry of that many characters takes in a block (before rounding).
    static size_t entryBytes(int length);

    size_t allocatedBytes() const { return m_nAllocatedBytes; }
    size_t usedBytes() const { return m_nUsedBytes; }

private:
    struct Overflow_S
    {
        wchar_t* copy;
        Overflow_S* next;
    };

    size_t m_nAllocatedBytes = 0;
    size_t m_nUsedBytes = 0;
    std::unique_ptr<zqHashTable_C> m_pIndex;
    zqPoolBlock_C* m_pBlocks = nullptr;
    Overflow_S* m_pOverflow = nullptr;
};
