#pragma once
// The session list of the WiFi session dialog: as the logger list.

#include "ListCtrlColoured.h"

class CWiFiSessListCtrl : public CListCtrlColoured
{
public:
    using CListCtrlColoured::CListCtrlColoured;

    wxColour rowBackground(long row) const override;

protected:
    int autoSizeExtra(int column) const override;
};
