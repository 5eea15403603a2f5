#pragma once
// The light lists (web-service and device track lists): rows in two light greys.

#include "ListCtrlColoured.h"

class CListCtrlLight : public CListCtrlColoured
{
public:
    using CListCtrlColoured::CListCtrlColoured;

    wxColour rowBackground(long row) const override;
};
