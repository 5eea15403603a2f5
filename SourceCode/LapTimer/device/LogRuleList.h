#pragma once
// A logger's speed-dependent logging rules, one per rule text such as "T5D0S0A0" or
// "A1L10H60LT30MT15HT5", kept in the order they were added.

#include <cstdint>
#include <vector>

struct LogRule_S
{
    // -1 when the rule does not give the value.
    int timeSeconds;    // T
    int speedKmh;       // S
    int distanceMetres; // D
    int lowSpeed;       // L, stored x10
    int highSpeed;      // H, stored x10
    int lowSpeedTime;   // LT
    int midSpeedTime;   // MT
    int highSpeedTime;  // HT
    // 0 unless given as 1.
    uint8_t flagA;
    uint8_t flagB;
    uint8_t flagV;
};

class CLogRuleList
{
public:
    CLogRuleList() = default;
    // Copies as assign does.
    CLogRuleList(const CLogRuleList& other);
    CLogRuleList& operator=(const CLogRuleList& other);

    void clear();
    void add(int timeSeconds, int speedKmh, int distanceMetres, int lowSpeed, int highSpeed, int lowSpeedTime,
             int midSpeedTime, int highSpeedTime, uint8_t flagA, uint8_t flagB, uint8_t flagV);
    // Adds the rule the text gives; nothing for a null or empty text. A value beyond 9999999
    // is refused (given as -1).
    void parse(const char* text);
    // A copy of the other list (its rulesRead flag and every rule, in order).
    void assign(const CLogRuleList& other);

    int count() const { return static_cast<int>(m_rules.size()); }
    const std::vector<LogRule_S>& rules() const { return m_rules; }

    // 1 once the rules were read from the logger.
    uint8_t rulesRead = 0;
    // Cleared with the list, never copied.
    uint8_t spareFlag = 0;

private:
    std::vector<LogRule_S> m_rules;
};
