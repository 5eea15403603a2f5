#pragma once
// A growable wide text, always zero-terminated, into which exporters and XML writers build
// a whole document before saving it through zqUniFile_C. Grows in steps of 8192 characters.

class zqTextBuffer_C
{
public:
    static constexpr int kStep = 8192;

    explicit zqTextBuffer_C(int sizeHint = 0);
    virtual ~zqTextBuffer_C();
    zqTextBuffer_C(const zqTextBuffer_C&) = delete;
    zqTextBuffer_C& operator=(const zqTextBuffer_C&) = delete;

    // Count 0 means the whole zero-terminated text; false for a null text.
    bool append(const wchar_t* text, int count = 0);
    // Indent tabs, the text (null counts as empty), a line feed.
    bool appendLine(const wchar_t* text, int count = 0);
    void clear();
    // True when the file opened and at least one character was written.
    bool saveToFile(const wchar_t* path, int encoding);
    void free();

    const wchar_t* getText() const { return m_pText ? m_pText : L""; }
    int getLength() const { return m_nLength; }
    int getCapacity() const { return m_nCapacity; }
    int getIndent() const { return m_nIndent; }
    void setIndent(int indent) { m_nIndent = indent < 0 ? 0 : indent; }

    // The next multiple of the step strictly above n.
    static int roundedSize(int n) { return (n / kStep + 1) * kStep; }

protected:
    // 0 doubles the capacity; a buffer that has none yet starts with one step.
    bool reserve(int capacity);
    // Grows until `needed` characters fit below the last slot.
    bool ensure(int needed, int growTo);

    int m_nIndent = 0;
    int m_nCapacity = 0;
    int m_nLength = 0;
    wchar_t* m_pText = nullptr;
};
