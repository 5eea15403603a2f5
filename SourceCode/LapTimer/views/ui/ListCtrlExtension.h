#pragma once
// The chart panel's trace table: white text on black, columns 1 to 3 in the trace colours.

#include "ListCtrlColoured.h"

class CListCtrlExtension : public CListCtrlColoured
{
public:
    using CListCtrlColoured::CListCtrlColoured;

    wxColour rowBackground(long row) const override;
    wxColour cellTextColour(long row, long column) const override;
};
