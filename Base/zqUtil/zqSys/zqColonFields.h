#pragma once
// Six wide fields of one text split at ':', taken only when there are exactly six. Each reader
// answers false for an empty field.

#include "zqString.h"

class zqColonFields_C
{
public:
    explicit zqColonFields_C(const wchar_t* text);

    bool getByte(unsigned char& value) const;             // field 1, cut to 8 bits
    bool getInt(int& value) const;                        // field 2
    bool getDoubles(double& first, double& second) const; // fields 3 and 4, both required
    bool getInt2(int& value) const;                       // field 5
    bool getBool(bool& value) const;                      // field 6: exactly "true"

private:
    zqString_C m_fields[6];
};
