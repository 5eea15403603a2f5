#pragma once
// The visual style record of a track's line in the sport index.

#include "SportObj.h"

class hxlStyle_C;

class CSportStyle : public CSportObj
{
public:
    explicit CSportStyle(hxlStyle_C* style) : m_pStyle(style) {}
    int getTypeId() const override { return SPORT_STYLE; }

    hxlStyle_C* m_pStyle;
};
