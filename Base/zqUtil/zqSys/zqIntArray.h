#pragma once
// A growable array of 32-bit integers; reaching past the end grows it.

#include <cstdint>

class zqIntArray_C
{
public:
    explicit zqIntArray_C(int capacity = 0);
    ~zqIntArray_C();
    zqIntArray_C(const zqIntArray_C&) = delete;
    zqIntArray_C& operator=(const zqIntArray_C&) = delete;

    // The slot at the index; an index at or past the capacity grows it to twice the index.
    int32_t& at(int index);
    void fill(int32_t value);
    void clear() { m_nSize = 0; }

    int size() const { return m_nSize; }
    int capacity() const { return m_nCapacity; }

private:
    int32_t* m_pItems = nullptr;
    int m_nSize = 0;
    int m_nCapacity = 0;
};
