/*
 * Shades odd rows lighter than even ones and gives column 0 15 extra.
 */
#include "WiFiListCtrl.h"

wxColour CWiFiListCtrl::rowBackground(long row) const
{
    return row % 2 ? wxColour(250, 250, 250) : wxColour(220, 220, 220);
}

int CWiFiListCtrl::autoSizeExtra(int column) const
{
    return column == 0 ? 15 : 0;
}
