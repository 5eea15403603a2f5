/*
 * Turns a row's stored integer range into a readable axis. The channel id selects the factor
 * between stored and shown values and a table of round grid steps; the scale search walks that
 * table to settle base, step and interval count, and the label builder divides those grid values
 * back into display units. The x axis picks its ticks from separate tables by plot width. No state
 * is kept between calls, and an unknown id gets default answers instead of an error.
 */
#include "ChartChannels.h"

#include <cmath>

namespace
{
// Entries are in stored units, so with speed's factor of 100 the step 1000 is a grid of 10. Keep
// every step table ascending and non-empty: the search stops at the first step that fits and falls
// back on the last one.
const std::vector<int64_t> kSpeedSteps{1000,  2000,  3000,  4000,  5000,   10000, 15000,
                                       20000, 25000, 30000, 50000, 100000, 200000};
const std::vector<int64_t> kAltSteps{5,    10,   20,   25,   30,    40,    50,   100, 200,
                                     250,  300,  350,  500,  600,   700,   800,  900, 1000,
                                     1500, 2000, 2500, 5000, 10000, 20000, 50000};
const std::vector<int64_t> kDistSteps{1,     2,     5,     10,    15,     20,     25,     30,
                                      50,    100,   200,   500,   1000,   2000,   2500,   5000,
                                      10000, 15000, 20000, 50000, 100000, 200000, 500000, 1000000};
const std::vector<int64_t> kTimeSteps{1000,   5000,   10000,   20000,   30000,    60000,   120000,
                                      300000, 600000, 3600000, 7200000, 10800000, 18000000};
const std::vector<int64_t> kSmallSteps{1,   2,   3,   4,   5,    10,   20,   30,   50,
                                       100, 200, 300, 500, 1000, 2000, 5000, 10000};
const std::vector<int64_t> kTimeDiffSteps{100,   500,   1000,  2000,   5000,  10000,
                                          20000, 30000, 60000, 120000, 300000};

const std::vector<int64_t> kTimeTicks{1000,    2000,    3000,    5000,     10000,   20000,
                                      30000,   60000,   120000,  300000,   600000,  1200000,
                                      1800000, 3600000, 7200000, 21600000, 43200000};
const std::vector<int64_t> kDistTicks{
    10,     20,     50,      100,     200,     300,      500,      1000,     1500,     2000,
    2500,   3000,   4000,    5000,    10000,   20000,    30000,    40000,    50000,    100000,
    200000, 500000, 1000000, 2000000, 5000000, 10000000, 20000000, 25000000, 50000000, 100000000};

const wchar_t* unitLabel(int channel, int64_t unit)
{
    // An unknown unit reads as 0, which also keeps the index inside the three-entry speed table.
    const int u = (unit >= 0 && unit <= 2) ? static_cast<int>(unit) : 0;
    switch (channel)
    {
    case CHANNEL_SPEED:
    case CHANNEL_SPEED_DIFF: {
        static const wchar_t* t[] = {L"km/h", L"mph", L"knot"};
        return t[u];
    }
    case CHANNEL_ALTITUDE:
    case CHANNEL_DISTANCE:
        return u == 0 ? L"m" : L"ft";
    case CHANNEL_ACCEL:
        return L"m/s^2";
    case CHANNEL_TIME_DIFF:
        return L"sec";
    default:
        return L"";
    }
}
} // namespace

bool CChartChannels::isKnown(int channel)
{
    // The ids 6 to 11 form a gap and belong to no channel.
    return (channel >= CHANNEL_SPEED && channel <= CHANNEL_ACCEL) || channel == CHANNEL_SPEED_DIFF ||
           channel == CHANNEL_TIME_DIFF;
}

CString CChartChannels::title(int channel, int64_t unit)
{
    const wchar_t* name = nullptr;
    switch (channel)
    {
    case CHANNEL_SPEED:
        name = L"Spd.";
        break;
    case CHANNEL_ALTITUDE:
        name = L"Alt.";
        break;
    case CHANNEL_DISTANCE:
        name = L"Dist.";
        break;
    case CHANNEL_TIME:
        return L"Time";
    case CHANNEL_ACCEL:
        name = L"Acc.";
        break;
    case CHANNEL_SPEED_DIFF:
        name = L"Spd. Diff";
        break;
    case CHANNEL_TIME_DIFF:
        name = L"Time Diff";
        break;
    default:
        return L"undefined!!";
    }
    CString t;
    t.Format(L"%s (%s)", name, unitLabel(channel, unit));
    return t;
}

int CChartChannels::scale(int channel)
{
    if (channel == CHANNEL_SPEED || channel == CHANNEL_ACCEL)
        return 100;
    return channel == CHANNEL_TIME_DIFF ? 1000 : 1;
}

const std::vector<int64_t>& CChartChannels::candidates(int channel)
{
    switch (channel)
    {
    case CHANNEL_SPEED:
        return kSpeedSteps;
    case CHANNEL_ALTITUDE:
        return kAltSteps;
    case CHANNEL_DISTANCE:
        return kDistSteps;
    case CHANNEL_TIME:
        return kTimeSteps;
    case CHANNEL_TIME_DIFF:
        return kTimeDiffSteps;
    default:
        return kSmallSteps; // acceleration, speed difference and any unknown id
    }
}

// Three ways lead to the step: a fixed minimum with a given step takes that step, an automatic row
// searches base and step together, and a fixed minimum without a step searches the step alone.
// Automatic speed example with cfg.min 0 and a range of 3500 to 9000: step 1000 moves the base to
// 3000 but reaches only 7000; step 2000 reaches 11000 and is taken, and the count becomes 3.
ChartScale_S CChartChannels::findScale(int channel, int64_t min, int64_t max, const ChartRowCfg_S& cfg)
{
    const int sc = scale(channel);
    const std::vector<int64_t>& cands = candidates(channel);
    ChartScale_S out;
    double g = cfg.min;
    const int64_t fixedStep = static_cast<int64_t>(cfg.step * sc);
    const bool fixed = cfg.fixedMin != 0 && fixedStep > 0;
    int64_t step = 0;
    if (fixed)
        step = fixedStep;
    else if (cfg.fixedMin == 0)
    {
        for (int64_t s : cands)
        {
            // The base carries over from one candidate to the next. For a range from 0 up it
            // climbs while a whole step still fits below min; for a negative min it descends until
            // it is no longer above it.
            if (min >= 0)
                while (g + s <= min)
                    g += s;
            else
                while (g > min)
                    g -= s;
            if (g + 4 * s >= max)
            {
                step = s;
                break;
            }
        }
    }
    else
    {
        // Integer division drops the remainder, so a max of 9000 gives 9 for step 1000 and 4 for
        // step 2000, which is chosen.
        for (int64_t s : cands)
            if (max / s <= 4)
            {
                step = s;
                break;
            }
    }
    // No candidate holds the range in four steps: the widest one still draws a grid.
    if (step <= 0)
        step = cands.back();
    // A fixed minimum is given in display units like the dialog shows it.
    if (cfg.fixedMin != 0)
        g = cfg.min * sc;
    out.base = static_cast<int64_t>(g);
    out.step = step;
    // The smallest count whose top line reaches max, at least 1; the limit ends the loop for a
    // tiny step under a huge range.
    int n = 1;
    while (n * step + out.base < max && n < 1000000)
        ++n;
    out.count = n;
    return out;
}

std::vector<CString> CChartChannels::labels(int channel, const ChartScale_S& s)
{
    std::vector<CString> out;
    const int sc = scale(channel);
    for (int j = 0; j < s.count && j < 10; ++j)
    {
        // Line j sits at base + j * step, and dividing by the factor restores display units: a
        // stored speed of 3000 reads "30", a time difference of 1500 reads "1.5". The line at
        // index count, the top edge, gets no text.
        const float v = static_cast<float>(static_cast<double>(j * s.step + s.base) / sc);
        CString t;
        if (channel == CHANNEL_TIME)
            t = formatElapsedMs(static_cast<int>(v), false, 0);
        else if (channel == CHANNEL_TIME_DIFF)
            t.Format(L"%.1f", static_cast<double>(v));
        else
            t.Format(L"%d", static_cast<int>(v));
        out.push_back(t);
    }
    return out;
}

int64_t CChartChannels::tickStep(bool timeBased, int64_t total, int plotWidth, int64_t current)
{
    if (plotWidth <= 0)
        return current;
    // The amount that 60 pixels cover. A tick must exceed it, so neighbouring ticks stay more than
    // 60 pixels apart: a total of 600000 on 800 pixels gives 45000, and the 60000 tick lands every
    // 80 pixels.
    const int64_t least = total * 60 / plotWidth;
    for (int64_t t : timeBased ? kTimeTicks : kDistTicks)
        if (t > least)
            return t;
    return current;
}

CString formatElapsedMs(int ms, bool fraction, int digits)
{
    if (ms < 0)
        ms = 0;
    const int h = ms / 3600000;
    const int m = ms % 3600000 / 60000;
    const int s = ms % 60000 / 1000;
    CString t;
    if (h != 0)
        t.Format(L"%02d:%02d:%02d", h, m, s);
    else
        t.Format(L"%02d:%02d", m, s);
    if (fraction && digits > 0)
    {
        int64_t p = 1;
        for (int i = 0; i < digits && i < 9; ++i)
            p *= 10;
        // The fraction is cut, not rounded, and needs its leading zeros put back: 65043 ms with
        // two digits gives 43 * 100 / 1000 = 4, padded to "04", so the text is "01:05.04". The
        // 64-bit power keeps the product from overflowing at nine digits.
        const int part = static_cast<int>((ms % 1000) * p / 1000);
        std::wstring f = std::to_wstring(part);
        if (static_cast<int>(f.size()) < digits)
            f.insert(0, static_cast<size_t>(digits) - f.size(), L'0');
        t += L".";
        t += f.c_str();
    }
    return t;
}
