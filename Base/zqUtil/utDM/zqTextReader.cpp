/*
 * Hands out lines as pointers into the buffer itself: nextLine overwrites the character behind the
 * line with a zero, and restore puts it back before the next scan, so a returned line is cut off
 * correctly only until the next call.
 */
#include "zqTextReader.h"

void zqTextReader_C::restore()
{
    if (m_bCut && m_pText && m_nCutPos < m_nCapacity)
        m_pText[m_nCutPos] = m_chSaved;
    m_bCut = false;
}

void zqTextReader_C::beginLines()
{
    endLines();
    m_bActive = true;
    m_nReadPos = 0;
}

const wchar_t* zqTextReader_C::nextLine()
{
    restore();
    if (!m_bActive || !m_pText || m_nReadPos >= m_nLength)
        return nullptr;
    const int start = m_nReadPos;
    const int limit = (m_nLength - start > m_nWindow) ? start + m_nWindow : m_nLength;
    int end = start;
    while (end < limit && m_pText[end] != L'\n')
        ++end;
    m_nReadPos = (end < limit) ? end + 1 : end; // behind the line feed, or where the scan stopped
    // A line ending at m_nLength already has the buffer's own terminator, so nothing is cut.
    if (end < m_nLength)
    {
        m_nCutPos = end;
        m_chSaved = m_pText[end];
        m_pText[end] = 0;
        m_bCut = true;
    }
    return m_pText + start;
}

void zqTextReader_C::endLines()
{
    restore();
    m_bActive = false;
    m_nReadPos = 0;
}
