#include "LapTimeRange.h"

#include "LapRecords.h"
#include "SessAnaDb.h"

#include <algorithm>
#include <optional>

namespace
{
// Whole seconds, cut toward zero and kept well inside 32 bits so the rounding cannot overflow.
int wholeSeconds(double duration)
{
    constexpr double kMax = 2000000000.0;
    return static_cast<int>(std::min(duration, kMax));
}

// The whole seconds of the shortest (or longest) positive lap over the session's own analysis
// and its comparisons' analyses against its gates; none when no store has such a lap.
std::optional<int> extremeLapSeconds(const SessList_S& session, bool slowest)
{
    std::optional<int> seconds;
    const auto take = [&](int variant) {
        CSessAnaDb store(session.id, variant);
        LapRecord_S lap{};
        const bool found = slowest ? store.querySlowestLap(&lap, true) : store.queryFastestLap(&lap, true);
        if (!found || !(lap.duration > 0))
            return;
        const int t = wholeSeconds(lap.duration);
        seconds = !seconds ? t : slowest ? std::max(*seconds, t) : std::min(*seconds, t);
    };
    take(0);
    if (session.comp1 > 0)
        take(session.comp1);
    if (session.comp2 > 0)
        take(session.comp2);
    return seconds;
}
} // namespace

int getFastestLapSeconds(const SessList_S* session)
{
    if (!session)
        return 10;
    const std::optional<int> t = extremeLapSeconds(*session, false);
    if (!t || *t < 10)
        return 10;
    return *t - *t % 10;
}

int getSlowestLapSeconds(const SessList_S* session)
{
    if (!session)
        return 180;
    const std::optional<int> t = extremeLapSeconds(*session, true);
    if (!t || *t <= 180)
        return 180;
    return (*t / 10 + 1) * 10;
}

MinLapTimeChoices_S minLapTimeChoices(const SessList_S* session)
{
    const int first = getFastestLapSeconds(session);
    const int last = getSlowestLapSeconds(session);
    const int minimum = std::max(session ? session->minValidLapTime : 0, 10);
    MinLapTimeChoices_S out;
    if (minimum < first)
        out.seconds.push_back(minimum);
    for (int s = first; s <= last; ++s)
        out.seconds.push_back(s);
    if (minimum > last)
        out.seconds.push_back(minimum);
    out.selected = static_cast<int>(std::find(out.seconds.begin(), out.seconds.end(), minimum) - out.seconds.begin());
    return out;
}
