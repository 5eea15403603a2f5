#pragma once
// Splits a command line into switches ("-key", "/key", "/key:value", "/key:\"quoted value\"")
// and answers whether a switch was given and with what value. Built once, then only read.

#include "Platform/mfc/CString.h"

#include <map>
#include <string>

class CCmdLineParser
{
public:
    using Map = std::map<std::wstring, std::wstring>;
    using Position = Map::const_iterator;

    explicit CCmdLineParser(const wchar_t* cmdLine = nullptr, bool caseSensitive = false);
    virtual ~CCmdLineParser();

    void parse(const wchar_t* cmdLine);

    bool hasKey(const wchar_t* key) const;
    bool hasValue(const wchar_t* key) const;
    // The value, or null when the switch was not given (empty when given without a value).
    const wchar_t* getValue(const wchar_t* key) const;
    bool getValueInto(const wchar_t* key, CString& value) const;

    // Entries in key order.
    Position begin() const { return m_keys.begin(); }
    Position getNext(Position pos, CString& key, CString& value) const;
    bool isEnd(Position pos) const { return pos == m_keys.end(); }

    Position findKey(const wchar_t* key) const;

    const CString& commandLine() const { return m_strCmdLine; }

private:
    std::wstring normalise(std::wstring key) const;
    void store(const std::wstring& key, const std::wstring& value);

    CString m_strCmdLine;
    Map m_keys;
    bool m_bCaseSensitive;
};
