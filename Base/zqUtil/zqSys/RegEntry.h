#pragma once
// One value of a CRegistry key, typed as the registry types it. Setters write through to the
// key at once unless the owner suppresses writes; the entry keeps its own copy either way.

#include "Platform/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

class CRegistry;

class CRegEntry
{
public:
    // Room of the text form, terminator included.
    static constexpr int kTextRoom = 2048;

    explicit CRegEntry(CRegistry* owner);
    virtual ~CRegEntry();
    CRegEntry(const CRegEntry&) = delete;
    CRegEntry& operator=(const CRegEntry&) = delete;

    void setString(const wchar_t* text);
    void setDword(DWORD number);
    void setBinary(const BYTE* bytes, DWORD count);
    // `list` holds zero-terminated strings; `count` is in characters.
    void setMulti(const wchar_t* list, DWORD count);

    // The value as text, in the entry's own buffer; empty for a value that is not set.
    const wchar_t* getString();
    DWORD getDword();
    operator int();
    operator bool();
    operator double();

    bool deleteValue();
    void assign(CRegEntry& other);

    DWORD getBinary(BYTE* buffer, DWORD size) const;
    DWORD getBinaryLength() const { return static_cast<DWORD>(m_bytes.size()); }

    DWORD getMulti(wchar_t* buffer, DWORD size) const;
    DWORD getMultiLength() const;
    DWORD getMultiCount() const { return static_cast<DWORD>(m_strings.size()); }
    std::wstring getMultiAt(DWORD index) const;
    void setMultiAt(DWORD index, const wchar_t* text);
    void removeMultiAt(DWORD index);

    // The text buffer, made on first need (callers turn binary data into text in it).
    wchar_t* ensureTextBuffer();

    const std::wstring& name() const { return m_name; }
    void setName(const std::wstring& name) { m_name = name; }
    int type() const { return m_nType; }
    bool exists() const { return m_bExists; }
    DWORD number() const { return m_dwNumber; }

private:
    void reloadIfWanted();
    void writeValue(DWORD type, const BYTE* data, DWORD size);
    void writeMulti();
    // The integer reading used by the conversions.
    int integerValue();

    std::wstring m_name;
    int m_nType = 0;
    CRegistry* m_pOwner;
    bool m_bExists = false;
    DWORD m_dwNumber = 0;
    std::unique_ptr<wchar_t[]> m_pText;
    std::vector<BYTE> m_bytes;
    std::vector<std::wstring> m_strings;
};
