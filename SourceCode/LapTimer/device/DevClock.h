#pragma once
// The clock every wait of the logger conversations goes through: the first-sentence wait,
// the resends of a query, the reader threads' naps. Each object that waits is handed one by
// whoever makes it (the system clock unless told otherwise); tests hand a faster one, so
// seconds of protocol time pass in milliseconds. A clock must outlive everything handed it.

#include <cstdint>

class devClock_V
{
public:
    virtual ~devClock_V() = default;
    // A monotonic count of milliseconds.
    virtual int64_t nowMs() = 0;
    virtual void sleepMs(int ms) = 0;
};

// The steady system clock; one object that never changes.
devClock_V& systemDevClock();
