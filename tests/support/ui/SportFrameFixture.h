#pragma once
// The real main frame over a sport index project on a fresh projects folder, its lap panels
// placeholders, with sport tracks imported from track databases of sample points.

#include "LapTimer/sport/SportFixture.h"
#include "support/ui/FrameFixture.h"

class CSportTrack;
class hxlLine_C;

namespace testenv
{
class SportFrameFixture : public FrameFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A track of the user "Ann" made from a new track database of 12 points (named from
    // `prefix`), as the frame's import makes it; the database's line in `line` when asked.
    CSportTrack* importTrack(const char* prefix, hxlLine_C** line = nullptr);

    struct SportSide : sporttest::SportTest
    {
        void TestBody() override {}
    };
    SportSide m_sport;
};
} // namespace testenv
