#pragma once
// Choosing the comparison sessions of a session: the candidates (drag sessions of the same
// condition name, or the sessions of the tracks near the session's area), the user's choice
// through a dialog, and what follows it: the row's comp1 and comp2 stored, the comparisons
// analysed again on the session's gates, and notification 331 sent.

#include "SessList.h"

#include <functional>
#include <vector>

struct CompareChoiceHooks_S
{
    // Runs the re-analyses still waiting or running to their end: the candidates are listed
    // with their current summaries, not the ones from before a gate change.
    std::function<void()> finishReanalysis;
    // A message box with a string-table text; `information` shows the information icon.
    std::function<void(int textId, bool information)> message;
    // The session selection dialog over the candidates with comp1 and comp2 ticked; true on OK
    // with the first two ticked ids (0 for none) in comp1 and comp2.
    std::function<bool(const std::vector<SessList_S>& candidates, int& comp1, int& comp2)> chooseSessions;
    // Re-analyses the chosen comparisons on the session's gates and rebuilds their summaries.
    std::function<void(const SessList_S& session)> rebuildCompareInfos;
    // Shown around the work after OK.
    std::function<void(bool busy)> busy;
};

// The sessions that may be compared with `session`, the session itself among them, each once,
// in the order they were found.
std::vector<SessList_S> findCompareCandidates(const SessList_S& session);

// The whole choice. `sender` is the caller's notification subscription (its own 331 does not
// reach it). False when nothing was stored (no candidates, cancelled, or a list that did not take
// the choice, which is said).
bool selectCompareSessions(SessList_S* session, const CompareChoiceHooks_S& hooks, int sender);
