#pragma once
// An arena block: zero-filled memory handed out in order, freed only as a whole.

#include <cstddef>

// Chunks are rounded to the machine word so every chunk can hold a pointer.
constexpr size_t kPoolAlign = sizeof(void*);

class zqPoolBlock_C
{
public:
    explicit zqPoolBlock_C(size_t size);
    ~zqPoolBlock_C();
    zqPoolBlock_C(const zqPoolBlock_C&) = delete;
    zqPoolBlock_C& operator=(const zqPoolBlock_C&) = delete;

    // The next n bytes, rounded up to kPoolAlign; null when fewer remain.
    void* alloc(size_t n);
    bool contains(const void* p) const;
    void setNext(zqPoolBlock_C* next) { m_pNext = next; }
    zqPoolBlock_C* next() const { return m_pNext; }

    size_t size() const { return m_nSize; }
    size_t remaining() const { return m_nRemaining; }
    bool isValid() const { return m_pBase != nullptr; }

private:
    size_t m_nSize = 0;
    size_t m_nRemaining = 0;
    unsigned char* m_pBase = nullptr;
    unsigned char* m_pCursor = nullptr;
    zqPoolBlock_C* m_pNext = nullptr;
};
