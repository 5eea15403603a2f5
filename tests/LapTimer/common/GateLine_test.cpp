/*
 * Feeds text lines to parseGateLine and checks both the count it returns and what lands in
 * GateLine_S. A line may carry fewer values than the record holds and the count says how many were
 * read, while one unusable value refuses the whole line with 0.
 */
#include "GateLine.h"

#include <gtest/gtest.h>

TEST(GateLine, ValuesThatAreNoNumberOrLieOffTheGlobeRefuseTheLine)
{
    struct
    {
        const wchar_t* line;
        int read; // 0: refused
    } cases[] = {
        {L"0, 48.1, 11.2, 48.2, 11.3, 90.5", 6},
        {L"3,48.1,11.2,48.2,11.3", 5},
        {L"1, -90, -180, 90, 180, 0", 6},
        {L"5, 48.1, 11.2", 3},
        {L"0, nan, 11.2, 48.2, 11.3, 0", 0},
        {L"0, 48.1, inf, 48.2, 11.3, 0", 0},
        {L"0, 48.1, 11.2, -infinity, 11.3, 0", 0},
        {L"0, 48.1, 11.2, 48.2, 11.3, nan", 0},
        {L"0, 1e30, 11.2, 48.2, 11.3, 0", 0},
        {L"0, 48.1, 11.2, 48.2, 180.0001, 0", 0},
        {L"0, 90.5, 11.2, 48.2, 11.3, 0", 0},
        {L"2, nan", 0},
        {L"", 0},
    };
    for (const auto& c : cases)
    {
        GateLine_S gate;
        // No case has 7 as its first latitude, so finding it after a refusal shows nothing was
        // written.
        gate.lat1 = 7;
        EXPECT_EQ(parseGateLine(c.line, &gate), c.read) << CString(c.line).GetString();
        if (c.read == 0)
        {
            EXPECT_EQ(gate.type, -1) << "a refused line leaves the record as it was";
            EXPECT_EQ(gate.lat1, 7);
        }
    }
    GateLine_S gate;
    ASSERT_EQ(parseGateLine(L"2, 47.5, 10.25, 47.75, 10.5, 270", &gate), 6);
    EXPECT_EQ(gate.type, 2);
    EXPECT_EQ(gate.lat1, 47.5);
    EXPECT_EQ(gate.lon2, 10.5);
    EXPECT_EQ(gate.heading, 270);
}
