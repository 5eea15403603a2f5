/*
 * Fills, copies and checks logger points that are handled as raw bytes. Clearing and assigning
 * work on the whole struct at once, which is possible because texts are bare pointers into a
 * shared pool that never frees them. The init functions for way and track points clear first and
 * then set their fields, while the acceptance test combines fix, position and time window.
 */
#include "LogPoint.h"

#include "NeverDestroyed.h"

#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_set>

// The memset and memcpy below, and the list that moves points with realloc, depend on this; a
// std::wstring member would break them.
static_assert(std::is_trivially_copyable_v<LogPoint_S>);

namespace
{
// Interned texts live as long as the program; nodes of the set never move.
struct TextPool
{
    std::mutex lock;
    std::unordered_set<std::wstring> texts;
};

TextPool& textPool()
{
    static CNeverDestroyed<TextPool> s_pool; // points may outlive static destruction
    return s_pool.value;
}
} // namespace

LogPoint_S::LogPoint_S()
{
    textPool();
    clear();
}

void LogPoint_S::clear()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

void LogPoint_S::assign(const LogPoint_S& other)
{
    // memcpy must not be given overlapping memory, so self-assignment is skipped.
    if (&other != this)
        std::memcpy(static_cast<void*>(this), &other, sizeof(*this));
}

const wchar_t* LogPoint_S::intern(const wchar_t* text)
{
    if (!text)
        return nullptr;
    TextPool& pool = textPool();
    std::lock_guard<std::mutex> guard(pool.lock);
    // emplace returns the existing element when an equal text is already pooled. The pointer stays
    // valid after the lock is released because nothing is erased.
    return pool.texts.emplace(text).first->c_str();
}

void LogPoint_S::setName(const wchar_t* text)
{
    if (text)
        name = intern(text);
}

void LogPoint_S::setText2(const wchar_t* text)
{
    if (text)
        text2 = intern(text);
}

void LogPoint_S::setText3(const wchar_t* text)
{
    if (text)
        text3 = intern(text);
}

void LogPoint_S::setText4(const wchar_t* text)
{
    if (text)
        text4 = intern(text);
}

bool LogPoint_S::hasValidPosition() const
{
    // Both limits are inclusive, and a NaN fails every comparison, so it is rejected too.
    return lat >= -90.0 && lat <= 90.0 && lon >= -180.0 && lon <= 180.0;
}

// Both ends are exclusive, and an end of 0 or less means no upper limit. The time 4294967295, all
// 32 bits set, is refused whatever the window.
bool LogPoint_S::inTimeWindow(int64_t start, int64_t end) const
{
    if (!(start < time) || time == 4294967295LL)
        return false;
    return end <= 0 || time < end;
}

bool LogPoint_S::isAcceptable(int64_t start, int64_t end) const
{
    return hasFix() && hasValidPosition() && inTimeWindow(start, end);
}

void LogPoint_S::initWayPoint(const wchar_t* pointName, double latitude, double longitude, float pointHeight,
                              int16_t extraValue, int64_t utc, const wchar_t* thirdText)
{
    // Leaves valid at 0, so isAcceptable() refuses the point until a caller sets it.
    clear();
    type = TYPE_SECOND_MARK;
    lat = latitude;
    lon = longitude;
    height = pointHeight;
    extra = extraValue;
    time = utc;
    setName(pointName);
    setText3(thirdText);
}

void LogPoint_S::initTrackPoint(int64_t utc, double latitude, double longitude, float pointHeight,
                                float pointSpeed, bool marked, const wchar_t* pointName,
                                const wchar_t* thirdText)
{
    clear();
    type = marked ? TYPE_MARKED : TYPE_POINT;
    time = utc;
    lat = latitude;
    lon = longitude;
    height = pointHeight;
    speed = pointSpeed;
    setName(pointName);
    setText3(thirdText);
}

// Unlike the other init functions this keeps the existing fields; a flag of 0 is stored as 1, so
// the point always ends up flagged.
void LogPoint_S::initFlagText2(const wchar_t* secondText, int flagValue)
{
    setText2(secondText);
    flag = flagValue == 0 ? 1 : flagValue;
}
