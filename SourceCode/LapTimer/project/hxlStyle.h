#pragma once
// A visual style; colours are packed red | green << 8 | blue << 16 | alpha << 24. Objects are
// tied to their style by a link record (table VSTag: start = the object, end = the style).

#include "hxlObject.h"

class hxlDoc_C;

class hxlStyle_C : public hxlObject_C
{
public:
    const wchar_t* getName() const { return m_pName; }
    // Packs and saves.
    void setFillColor(int red, int green, int blue, int alpha);
    // The stored alpha is not reported: it always reads 255.
    void getFillColor(int* red, int* green, int* blue, int* alpha) const;
    void setBorderColor(int red, int green, int blue, int alpha);
    void getBorderColor(int* red, int* green, int* blue, int* alpha) const;
    void setIconName(const wchar_t* name) { setPooledText(m_pIconName, name, true); }
    void setPatternName(const wchar_t* name) { setPooledText(m_pPatternName, name, true); }
    void setFontName(const wchar_t* name) { setPooledText(m_pFontName, name, true); }

    void setName(const wchar_t* name, bool save) { setPooledText(m_pName, name, save); }
    void setDefineType(uint8_t type, bool save) { setMember(m_nDefineType, type, save); }
    void setStyleType(uint16_t type, bool save) { setMember(m_nStyleType, type, save); }
    void setPattern(int32_t pattern, bool save) { setMember(m_nPattern, pattern, save); }
    void setSize(int32_t width, int32_t height, bool save)
    {
        saveIfChanged(setMember(m_nWidth, width, false) | setMember(m_nHeight, height, false), save);
    }
    void setOutlineColor(uint32_t packed, bool save) { setMember(m_nOColor, packed, save); }
    void setFontSize(int32_t size, bool save) { setMember(m_nFontSize, size, save); }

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

// The live style the object's first live style link (id order) ends at; null when none.
hxlStyle_C* hxlFindStyle(const hxlObject_C* object);
// A new style of the object's own, "<table>_<id>", replacing the link to a style it shared (the
// shared style goes when nobody else uses it). Without an object a free style "system".
hxlStyle_C* hxlGetOwnStyle(hxlDoc_C* doc, hxlObject_C* object);
