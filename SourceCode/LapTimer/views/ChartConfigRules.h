#pragma once
// The rules of the chart configuration dialog that need no window: the chooser items and the
// channel ids they store, which typed axis numbers are taken and how, the grid-density check
// and its message.

#include "ChartChannels.h"

#include "Platform/mfc/CString.h"

class CChartConfigRules
{
public:
    static constexpr int kItems = 6;
    // Item of the row chooser -> channel id; item 4 by the x axis (distance on a time axis).
    static int channelOfItem(int item, bool timeBased);
    // A stored id -> chooser item; unknown ids choose item 0.
    static int itemOfChannel(int channel);
    // The dialog's text numbers of the items, item 4 by the x axis.
    static int textIdOfItem(int item, bool timeBased);
    // Digits only, "-" also first, "." also later; not empty.
    static bool acceptNumberText(const CString& text);
    // The value kept for maximum or minimum (which 0 or 1) or interval (2) of a row's channel.
    static double axisValue(int which, double value, int channel);
    // Whether a row's manual axis draws more than maxGrid grid lines (or has no interval);
    // automatic rows always pass.
    static bool tooDense(const ChartRowCfg_S& row, int maxGrid);
    // Message 1037 for a too dense row. A translated text may name its arguments by position
    // ("%1$.1f" the smallest interval, "%2$s" the chart) to put the chart name first.
    static CString densityMessage(const CString& format, double smallest, const CString& chart);
};
