/*
 * Converts between chooser items and stored channel ids, filters typed axis numbers and judges
 * whether a manual grid is too fine. The item order is shared by both tables and by the two
 * mapping functions, so a new or moved item must be changed in all of them. Everything works on
 * its arguments alone.
 */
#include "ChartConfigRules.h"

#include "Platform/FormatW.h"

#include <cmath>
#include <cwchar>

namespace
{
// Slot 4 only keeps the indexes aligned: its channel and text depend on the x axis and are
// answered before the tables are read.
const int kItemChannel[CChartConfigRules::kItems] = {CHANNEL_SPEED, CHANNEL_SPEED_DIFF, CHANNEL_TIME_DIFF,
                                                     CHANNEL_ACCEL, CHANNEL_DISTANCE,   CHANNEL_ALTITUDE};
const int kItemText[CChartConfigRules::kItems] = {192, 1009, 1010, 243, 191, 193};
} // namespace

int CChartConfigRules::channelOfItem(int item, bool timeBased)
{
    if (item < 0 || item >= kItems)
        return CHANNEL_SPEED;
    if (item == 4)
        return timeBased ? CHANNEL_DISTANCE : CHANNEL_TIME;
    return kItemChannel[item];
}

int CChartConfigRules::itemOfChannel(int channel)
{
    switch (channel)
    {
    case CHANNEL_SPEED_DIFF:
        return 1;
    case CHANNEL_TIME_DIFF:
        return 2;
    case CHANNEL_ACCEL:
        return 3;
    case CHANNEL_DISTANCE:
    // Both ids share item 4, so a stored distance row turns into a time row when the x axis is
    // distance, and back.
    case CHANNEL_TIME:
        return 4;
    case CHANNEL_ALTITUDE:
        return 5;
    default:
        return 0;
    }
}

int CChartConfigRules::textIdOfItem(int item, bool timeBased)
{
    if (item == 4)
        return timeBased ? 191 : 190;
    return item >= 0 && item < kItems ? kItemText[item] : kItemText[0];
}

bool CChartConfigRules::acceptNumberText(const CString& text)
{
    if (text.IsEmpty())
        return false;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const wchar_t c = text[i];
        // "-5" and "0.5" pass; ".5", "+5" and "1e3" are refused.
        const bool ok = (c >= L'0' && c <= L'9') || (i == 0 && c == L'-') || (i > 0 && c == L'.');
        if (!ok)
            return false;
    }
    return true;
}

double CChartConfigRules::axisValue(int which, double value, int channel)
{
    if (which == 2)
        return std::fabs(value);
    // Speed, elevation, distance and time never go below 0.
    if (channel >= CHANNEL_SPEED && channel <= CHANNEL_TIME && value < 0)
        return 0;
    return value;
}

bool CChartConfigRules::tooDense(const ChartRowCfg_S& row, int maxGrid)
{
    if (row.fixedMin == 0 && row.max == 0 && row.min == 0 && row.step == 0)
        return false;
    if (row.fixedMin == 0)
        return false;
    // Also guards the division below.
    if (row.step <= 0)
        return true;
    // A range of 0 to 200 with step 10 gives 20, which still passes a maxGrid of 20.
    return (row.max - row.min) / row.step > maxGrid;
}

CString CChartConfigRules::densityMessage(const CString& format, double smallest, const CString& chart)
{
    // Without positions the text is an ordinary format that must take the number first and the
    // chart name second.
    if (format.Find(L"%1$") < 0 && format.Find(L"%2$") < 0)
    {
        CString out;
        out.Format(plat::runtimeFormat(format.GetString()), smallest, chart.GetString());
        return out;
    }
    CString number;
    number.Format(L"%.1f", smallest);
    CString out = format;
    // Positional arguments are not part of standard C++ formatting, so they are replaced as plain
    // text. Only these exact spellings are found; "%1$.2f" would stay in the message.
    out.Replace(L"%1$.1f", number.GetString());
    out.Replace(L"%2$s", chart.GetString());
    return out;
}
