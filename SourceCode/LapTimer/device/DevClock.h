#pragma once
// The clock every wait of the logger conversations goes through: the first-sentence wait,
// the resends of a query, the reader threads' naps. Tests install a faster one, so seconds of
// protocol time pass in milliseconds; the installed clock must outlive every conversation.

#include <cstdint>

class devClock_V
{
public:
    virtual ~devClock_V() = default;
    // A monotonic count of milliseconds.
    virtual int64_t nowMs() = 0;
    virtual void sleepMs(int ms) = 0;
};

// The clock in use: the steady system clock unless a test installed another.
devClock_V& getDevClock();
// Installs a clock; null puts the system clock back.
void setDevClock(devClock_V* clock);
