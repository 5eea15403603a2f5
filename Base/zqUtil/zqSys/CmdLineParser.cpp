/*
 * Cuts a command line into a map from switch name to value in one left-to-right scan, then answers
 * lookups from that map. Storing and looking up both pass the name through normalise, so the two
 * agree on case. A new parse empties the map, which invalidates positions and value pointers
 * handed out before.
 */
#include "CmdLineParser.h"

#include <cwctype>

CCmdLineParser::CCmdLineParser(const wchar_t* cmdLine, bool caseSensitive) : m_bCaseSensitive(caseSensitive)
{
    if (cmdLine)
        parse(cmdLine);
}

CCmdLineParser::~CCmdLineParser()
{
    m_keys.clear();
    m_strCmdLine.Empty();
}

// Works on its own copy of the key. Without case sensitivity the map holds lower-case names, so
// getNext hands them out that way too.
std::wstring CCmdLineParser::normalise(std::wstring key) const
{
    if (!m_bCaseSensitive)
    {
        for (auto& c : key)
            c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    return key;
}

void CCmdLineParser::store(const std::wstring& key, const std::wstring& value)
{
    // The first occurrence of a switch wins.
    if (!key.empty())
        m_keys.emplace(normalise(key), value);
}

// A null command line leaves the previous result in place. For "-a /b:1" the first pass stores a
// without a value and moves the cursor to 3; the second finds the colon at 5 and stores b with
// "1".
void CCmdLineParser::parse(const wchar_t* cmdLine)
{
    if (!cmdLine)
        return;
    m_strCmdLine = cmdLine;
    m_keys.clear();
    const std::wstring& text = m_strCmdLine.str();
    const size_t length = text.size();
    size_t cursor = 0;
    while (cursor < length)
    {
        const size_t mark = text.find_first_of(L"-/", cursor);
        if (mark == std::wstring::npos || mark + 1 >= length)
            return;
        const size_t keyStart = mark + 1;
        const size_t keyEnd = text.find_first_of(L" :", keyStart);
        if (keyEnd == std::wstring::npos)
        {
            store(text.substr(keyStart), L"");
            return;
        }
        const std::wstring key = text.substr(keyStart, keyEnd - keyStart);
        // A colon at the very end of the text counts as a switch without a value.
        if (text[keyEnd] == L' ' || keyEnd + 1 == length)
        {
            store(key, L"");
            cursor = keyEnd + 1;
            continue;
        }
        size_t valueStart = keyEnd + 1;
        size_t valueEnd;
        if (text[valueStart] == L'"')
        {
            ++valueStart;
            valueEnd = text.find(L'"', valueStart);
        }
        else
        {
            valueEnd = text.find(L' ', valueStart);
        }
        // Either the last value has no space after it or its closing quote is missing; the rest of
        // the text is then the value.
        if (valueEnd == std::wstring::npos)
        {
            store(key, valueStart < length ? text.substr(valueStart) : L"");
            return;
        }
        store(key, text.substr(valueStart, valueEnd - valueStart));
        cursor = valueEnd + 1;
    }
}

// A null key is looked up as the empty name, which store never adds, so the result is the end
// position.
CCmdLineParser::Position CCmdLineParser::findKey(const wchar_t* key) const
{
    return m_keys.find(normalise(key ? key : L""));
}

bool CCmdLineParser::hasKey(const wchar_t* key) const
{
    return findKey(key) != m_keys.end();
}

bool CCmdLineParser::hasValue(const wchar_t* key) const
{
    const auto it = findKey(key);
    return it != m_keys.end() && !it->second.empty();
}

const wchar_t* CCmdLineParser::getValue(const wchar_t* key) const
{
    const auto it = findKey(key);
    return it == m_keys.end() ? nullptr : it->second.c_str();
}

bool CCmdLineParser::getValueInto(const wchar_t* key, CString& value) const
{
    const auto it = findKey(key);
    if (it == m_keys.end())
        return false;
    value = it->second.c_str();
    return true;
}

// Copies out the entry at `pos` and returns the position after it. At the end only `key` is
// emptied; `value` keeps what it held.
CCmdLineParser::Position CCmdLineParser::getNext(Position pos, CString& key, CString& value) const
{
    if (pos == m_keys.end())
    {
        key.Empty();
        return pos;
    }
    key = pos->first.c_str();
    value = pos->second.c_str();
    return ++pos;
}
