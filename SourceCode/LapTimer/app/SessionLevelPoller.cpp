/*
 * Spreads status requests over successive passes by remembering the last row id asked. Rows are
 * reloaded and sorted on each pass, so the position survives added or deleted sessions.
 */
#include "SessionLevelPoller.h"

#include "SessListDb.h"

#include <algorithm>
#include <vector>

bool CSessionLevelPoller::runPass(CSessListDb& store, int uid, const std::function<bool(SessList_S&)>& ask,
                                  const std::function<bool()>& stop)
{
    const int count = store.countSessionsOfUser(uid);
    if (count <= 0)
        return false;
    std::vector<SessList_S> rows(static_cast<size_t>(count));
    store.querySessionsOfUser(uid, rows.data(), count);
    std::sort(rows.begin(), rows.end(), [](const SessList_S& a, const SessList_S& b) { return a.id < b.id; });
    const size_t start = static_cast<size_t>(
        std::find_if(rows.begin(), rows.end(), [this](const SessList_S& s) { return s.id > m_nLastId; }) -
        rows.begin());
    // Capped at the row count, so no row is asked twice in a pass.
    const size_t asks = std::min(rows.size(), static_cast<size_t>(kMaxPerPass));
    bool changed = false;
    for (size_t k = 0; k < asks; ++k)
    {
        if (stop && stop())
            break;
        // With ids 3, 5, 9 and last id 9, start is 3 and 3 % 3 wraps to the first row.
        SessList_S& row = rows[(start + k) % rows.size()];
        m_nLastId = row.id;
        // ask stands first so that short-circuiting can't skip it.
        changed = ask(row) || changed;
    }
    return changed;
}
