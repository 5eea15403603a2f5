/*
 * Cuts a text at its colons once, in the constructor, and keeps the six pieces so that each reader
 * converts its own piece on demand; any other number of pieces leaves all six empty, and every
 * reader then answers false.
 */
#include "zqColonFields.h"

#include "zqStrFuncs.h"

#include <cwchar>

zqColonFields_C::zqColonFields_C(const wchar_t* text)
{
    const zqString_C whole(text);
    wchar_t** tokens = nullptr;
    const int n = whole.split(&tokens, L":");
    if (n == 6)
    {
        for (int i = 0; i < 6; ++i)
            m_fields[i] = tokens[i];
    }
    zqString_C::freeTokens(&tokens);
}

bool zqColonFields_C::getByte(unsigned char& value) const
{
    if (m_fields[0].length() == 0)
        return false;
    // The cast keeps the low 8 bits, so a field of 300 is read as 44.
    value = static_cast<unsigned char>(m_fields[0].toInt());
    return true;
}

bool zqColonFields_C::getInt(int& value) const
{
    if (m_fields[1].length() == 0)
        return false;
    value = m_fields[1].toInt();
    return true;
}

bool zqColonFields_C::getDoubles(double& first, double& second) const
{
    if (m_fields[2].length() == 0 || m_fields[3].length() == 0)
        return false;
    first = toDoubleW(m_fields[2].c_str());
    second = toDoubleW(m_fields[3].c_str());
    return true;
}

bool zqColonFields_C::getInt2(int& value) const
{
    if (m_fields[4].length() == 0)
        return false;
    value = m_fields[4].toInt();
    return true;
}

bool zqColonFields_C::getBool(bool& value) const
{
    if (m_fields[5].length() == 0)
        return false;
    // Any other non-empty text, such as "True" or "1", sets false while the reader still reports
    // success.
    value = std::wcscmp(m_fields[5].c_str(), L"true") == 0;
    return true;
}
