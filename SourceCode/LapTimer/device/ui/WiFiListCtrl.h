#pragma once
// The list of loggers in the WiFi connection dialog: rows in two greys, the first column a little wider.

#include "ListCtrlColoured.h"

class CWiFiListCtrl : public CListCtrlColoured
{
public:
    using CListCtrlColoured::CListCtrlColoured;

    wxColour rowBackground(long row) const override;

protected:
    int autoSizeExtra(int column) const override;
};
