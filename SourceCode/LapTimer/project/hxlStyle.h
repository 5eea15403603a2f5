#pragma once
// A visual style; colours are packed red | green << 8 | blue << 16 | alpha << 24.

#include "hxlObject.h"

class hxlStyle_C : public hxlObject_C
{
public:
    const wchar_t* m_pName;
    uint8_t m_nDefineType;
    uint16_t m_nStyleType;
    int32_t m_nPattern;
    int32_t m_nWidth;
    int32_t m_nHeight;
    uint32_t m_nFColor;
    uint32_t m_nBColor;
    uint32_t m_nOColor;
    int32_t m_nFontSize;
    const wchar_t* m_pFontName;
    const wchar_t* m_pPatternName;
    const wchar_t* m_pIconName;
};
