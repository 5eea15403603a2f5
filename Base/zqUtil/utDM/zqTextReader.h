#pragma once
// A text buffer read back line by line in place: each line is cut out by a terminator that
// the next call puts back.

#include "zqTextBuffer.h"

#include <climits>

class zqTextReader_C : public zqTextBuffer_C
{
public:
    explicit zqTextReader_C(int sizeHint = 0) : zqTextBuffer_C(sizeHint) {}
    ~zqTextReader_C() override { endLines(); }

    void beginLines();
    // The next line inside the buffer (without its line feed), null at the end of the text.
    // A line longer than the window comes in pieces.
    const wchar_t* nextLine();
    void endLines();

    void setWindow(int window) { m_nWindow = window > 0 ? window : INT_MAX; }

private:
    void restore();

    bool m_bActive = false;
    bool m_bCut = false;
    wchar_t m_chSaved = 0;
    int m_nWindow = INT_MAX;
    int m_nCutPos = 0;
    int m_nReadPos = 0;
};
