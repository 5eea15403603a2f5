/*
 * Turns a text of key letters and digits into one rule of the list. The parser keeps a pointer to
 * the value of the last key, digits extend that value, and the finished set goes to add. In a
 * rule, -1 means the key was not given, or its number was too large, while 0 can also be a key
 * without digits.
 */
#include "LogRuleList.h"

namespace
{
// More than any setting of the loggers holds, and small enough to be scaled by 10: a longer
// digit run from the logger is garbage, and the value it was meant for counts as not given.
constexpr int kMaxRuleValue = 9999999;
} // namespace

CLogRuleList::CLogRuleList(const CLogRuleList& other)
{
    assign(other);
}

CLogRuleList& CLogRuleList::operator=(const CLogRuleList& other)
{
    assign(other);
    return *this;
}

void CLogRuleList::clear()
{
    m_rules.clear();
    rulesRead = 0;
    spareFlag = 0;
}

void CLogRuleList::add(int timeSeconds, int speedKmh, int distanceMetres, int lowSpeed, int highSpeed,
                       int lowSpeedTime, int midSpeedTime, int highSpeedTime, uint8_t flagA, uint8_t flagB,
                       uint8_t flagV)
{
    m_rules.push_back({timeSeconds, speedKmh, distanceMetres, lowSpeed, highSpeed, lowSpeedTime, midSpeedTime,
                       highSpeedTime, flagA, flagB, flagV});
}

void CLogRuleList::parse(const char* text)
{
    if (!text || !*text)
        return;
    enum
    {
        T,
        S,
        D,
        L,
        H,
        LT,
        MT,
        HT,
        kValues
    };
    int values[kValues];
    for (int& v : values)
        v = -1;
    uint8_t flags[3] = {0, 0, 0};
    int* selected = nullptr;
    auto select = [&](int which) {
        // A repeated key starts over, so the last one wins: "T5T7" gives 7.
        values[which] = 0;
        selected = &values[which];
    };

    for (const char* p = text; *p; ++p)
    {
        const char c = *p;
        if (c >= '0' && c <= '9')
        {
            if (!selected)
                continue;
            // Tested before multiplying, so the int cannot overflow: 999999 still takes a 9, but
            // 9999999 takes no further digit. Deselecting makes the rest of the run be skipped.
            if (*selected > (kMaxRuleValue - (c - '0')) / 10)
            {
                *selected = -1;
                selected = nullptr;
            }
            else
                *selected = *selected * 10 + (c - '0');
            continue;
        }
        if (c < 'A' || c > 'V')
            continue; // not a key: the selection stays
        switch (c)
        {
        case 'T':
            select(T);
            break;
        case 'S':
            select(S);
            break;
        case 'D':
            select(D);
            break;
        case 'L':
        case 'H':
            // The T is consumed with its L or H; otherwise the loop would read it as the key T and
            // reset that value.
            if (p[1] == 'T')
            {
                select(c == 'L' ? LT : HT);
                ++p;
            }
            else
                select(c == 'L' ? L : H);
            break;
        case 'M':
            if (p[1] == 'T')
            {
                select(MT);
                ++p;
            }
            break;
        case 'A':
        case 'B':
        case 'V':
            // Deselecting keeps later digits out of the previous value: "T5A12" leaves T at 5,
            // sets flag A and ignores the 2.
            selected = nullptr;
            if (p[1])
            {
                flags[c == 'A' ? 0 : c == 'B' ? 1 : 2] = p[1] == '1' ? 1 : 0;
                ++p;
            }
            break;
        default:
            break;
        }
    }
    // Only given values are scaled, so -1 survives as the mark: "L5" is stored as 50.
    if (values[L] != -1)
        values[L] *= 10;
    if (values[H] != -1)
        values[H] *= 10;
    add(values[T], values[S], values[D], values[L], values[H], values[LT], values[MT], values[HT], flags[0],
        flags[1], flags[2]);
}

void CLogRuleList::assign(const CLogRuleList& other)
{
    // Without this test, clear would empty the source before it is copied.
    if (&other == this)
        return;
    clear();
    rulesRead = other.rulesRead;
    m_rules = other.m_rules;
}
