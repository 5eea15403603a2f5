#pragma once
// A growable byte buffer that can also load a whole file (kind 1) or save itself (kind 2).
// After a load at least one zero byte follows the content, so text readers may scan it.

#include <cstdint>

class zqFileBuffer_C
{
public:
    static constexpr int kGrowStep = 20480;

    explicit zqFileBuffer_C(int kind);
    ~zqFileBuffer_C();
    zqFileBuffer_C(const zqFileBuffer_C&) = delete;
    zqFileBuffer_C& operator=(const zqFileBuffer_C&) = delete;

    // False unless the kind is 1, or when the file is missing, empty or unreadable.
    bool loadFile(const wchar_t* path);
    bool saveFile(const wchar_t* path) const;
    bool append(int n, const void* bytes);
    bool appendByte(uint8_t byte);
    // Length 0 and every byte of the capacity zeroed.
    void clear();
    void free();
    // n 0 doubles the capacity; never below kGrowStep. New bytes are zero.
    bool grow(int n);
    static int roundCapacity(int n);

    int kind() const { return m_nKind; }
    int capacity() const { return m_nCapacity; }
    int length() const { return m_nLength; }
    const uint8_t* data() const { return m_pData; }
    uint8_t* data() { return m_pData; }

private:
    int m_nKind;
    int m_nCapacity = 0;
    int m_nLength = 0;
    uint8_t* m_pData = nullptr;
};
