/*
 * Checks the list of mark names offered for a kind of session, and the choice between a listed and
 * a typed name.
 */
#include "MarkNames.h"

#include "LapTimer/sessions/SessionsFixture.h"
#include "support/CircuitSessionRow.h"

using namespace sessionstest;

namespace
{
using MarkNamesTest = SessionsTest;
}

TEST_F(MarkNamesTest, NamesPerKindAndTheAnswer)
{
    const struct
    {
        int raceType;
        const wchar_t* name;
    } marked[] = {{0, L"Club"}, {2, L"Cup"}, {4, L"Strip"}, {4, L" Strip "}};
    for (const auto& m : marked)
    {
        SessList_S s = testenv::circuitSessionRow(L"Alpha");
        s.raceType = m.raceType;
        s.mark = 1;
        s.markName = m.name;
        addSession(s, {});
    }
    // Type 3 is offered the names of types 0 and 2 but not those of drag runs (4).
    EXPECT_EQ(markNamesFor(sessions(), 3), (std::vector<CString>{L"Club", L"Cup"}));
    const std::vector<CString> drag = markNamesFor(sessions(), 4);
    // Spaces are kept, so these stay two names.
    EXPECT_EQ(drag, (std::vector<CString>{L" Strip ", L"Strip"}));
    EXPECT_TRUE(markNamesFor(nullptr, 0).empty());

    // Positions count from 1, so 2 picks "Strip"; 0 takes the typed text, spaces included.
    EXPECT_EQ(chosenMarkName(drag, 2, L"typed"), CString(L"Strip"));
    EXPECT_EQ(chosenMarkName(drag, 0, L"  typed "), CString(L"  typed "));
    EXPECT_EQ(chosenMarkName(drag, 0, CString()), CString());
}
