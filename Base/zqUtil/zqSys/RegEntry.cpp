/*
 * Holds one registry value in memory and converts it between text, number, binary and string-list
 * forms. Setters store the type and a copy, then writeValue passes the data to the owning
 * CRegistry, which opens its key for the write if it works deferred. In the other direction, the
 * owner's refresh calls the same setters with kNoWrite set, so loading fills the copies and writes
 * nothing back. getString is the common path for reading: it may first reload the owner, then
 * renders the value into one reusable buffer, which the numeric readings of text and binary values
 * parse.
 */
#include "RegEntry.h"

#include "Platform/Utf.h"
#include "Registry.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <cwchar>
#include <cwctype>

namespace
{
// Leading decimal integer with optional blanks and sign, as the C library's wide atoi reads it.
long long leadingInteger(const wchar_t* s)
{
    while (*s && std::iswspace(static_cast<wint_t>(*s)))
        ++s;
    bool negative = false;
    if (*s == L'+' || *s == L'-')
        negative = *s++ == L'-';
    long long value = 0;
    for (; *s >= L'0' && *s <= L'9'; ++s)
    {
        value = value * 10 + (*s - L'0');
        // Clamping after each digit keeps the next multiplication far from overflow. The limit is
        // INT_MAX + 1 so that "-2147483648" comes through exactly; a positive 2147483648 is
        // brought down to 2147483647 by integerValue.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    return negative ? -value : value;
}

// A leading floating-point number, read in the C locale whatever the process locale is.
double leadingReal(const wchar_t* s)
{
    while (*s && std::iswspace(static_cast<wint_t>(*s)))
        ++s;
    // std::from_chars accepts a leading minus but no plus, so the plus is skipped here.
    if (*s == L'+')
        ++s;
    std::string narrow;
    for (; *s && *s < 0x80; ++s)
        narrow += static_cast<char>(*s);
    // from_chars leaves this 0.0 in place when no number leads the text or the number is out of
    // range.
    double value = 0.0;
    std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    return value;
}
} // namespace

CRegEntry::CRegEntry(CRegistry* owner) : m_pOwner(owner) {}

CRegEntry::~CRegEntry() = default;

wchar_t* CRegEntry::ensureTextBuffer()
{
    // The buffer is made once and never replaced, so a pointer from getString lives as long as the
    // entry, but its contents change with later setters and conversions.
    if (!m_pText)
    {
        m_pText = std::make_unique<wchar_t[]>(kTextRoom);
        m_pText[0] = L'\0';
    }
    return m_pText.get();
}

void CRegEntry::writeValue(DWORD type, const BYTE* data, DWORD size)
{
    // An entry without an owner or a name lives in memory only. In deferred mode the key is open
    // just for this one write.
    if (m_pOwner && !(m_pOwner->flags() & CRegistry::kNoWrite) && !m_name.empty())
    {
        m_pOwner->openDeferred(KEY_SET_VALUE);
        if (m_pOwner->key())
            RegSetValueExW(m_pOwner->key(), m_name.c_str(), type, data, size);
        m_pOwner->closeDeferred();
    }
    // Set even when nothing was written, because values loaded by refresh come through here with
    // writes suppressed and must count as existing.
    m_bExists = true;
}

void CRegEntry::setString(const wchar_t* text)
{
    const wchar_t* t = text ? text : L"";
    wchar_t* buffer = ensureTextBuffer();
    m_nType = REG_SZ;
    const size_t length = std::wcslen(t);
    const size_t kept = std::min<size_t>(length, kTextRoom - 1);
    std::wmemcpy(buffer, t, kept);
    buffer[kept] = L'\0';
    // The registry gets the whole text even where the entry's own copy is cut.
    writeValue(REG_SZ, reinterpret_cast<const BYTE*>(t), static_cast<DWORD>((length + 1) * sizeof(wchar_t)));
}

void CRegEntry::setDword(DWORD number)
{
    m_nType = REG_DWORD;
    m_dwNumber = number;
    // The bytes are laid out low byte first whatever the host order: 0x01020304 becomes 04 03 02
    // 01. CRegistry::refresh puts them together in the same order.
    BYTE le[4] = {static_cast<BYTE>(number), static_cast<BYTE>(number >> 8), static_cast<BYTE>(number >> 16),
                  static_cast<BYTE>(number >> 24)};
    writeValue(REG_DWORD, le, 4);
}

void CRegEntry::setBinary(const BYTE* bytes, DWORD count)
{
    // Empty or null input changes nothing: type, copy and registry value stay as they were.
    if (count == 0 || !bytes)
        return;
    m_nType = REG_BINARY;
    m_bytes.assign(bytes, bytes + count);
    writeValue(REG_BINARY, m_bytes.data(), count);
}

void CRegEntry::setMulti(const wchar_t* list, DWORD count)
{
    m_nType = REG_MULTI_SZ;
    m_strings.clear();
    if (list)
    {
        // The last zero only closes the list, so it is left out of the split: "a\0b\0\0" with
        // count 5 is read as 4 characters and gives "a" and "b". Kept in, it would add an empty
        // string at the end.
        DWORD n = count;
        if (n > 0 && list[n - 1] == L'\0')
            --n;
        std::wstring current;
        for (DWORD i = 0; i < n; ++i)
        {
            if (list[i] == L'\0')
            {
                m_strings.push_back(current);
                current.clear();
            }
            else
            {
                current += list[i];
            }
        }
        // Picks up a last string that has no terminator within the n characters, as in "a\0b\0"
        // with count 4.
        if (!current.empty())
            m_strings.push_back(current);
    }
    writeValue(REG_MULTI_SZ, reinterpret_cast<const BYTE*>(list), list ? count * sizeof(wchar_t) : 0);
}

void CRegEntry::writeMulti()
{
    // Rebuilds the flat form from m_strings: "a" and "b" become a, 0, b, 0, 0, five characters. An
    // empty list becomes a single zero.
    std::wstring joined;
    for (const auto& s : m_strings)
    {
        joined += s;
        joined += L'\0';
    }
    joined += L'\0';
    m_nType = REG_MULTI_SZ;
    writeValue(REG_MULTI_SZ, reinterpret_cast<const BYTE*>(joined.data()),
               static_cast<DWORD>(joined.size() * sizeof(wchar_t)));
}

void CRegEntry::reloadIfWanted()
{
    if (!m_pOwner || m_name.empty())
        return;
    const int flags = m_pOwner->flags();
    // refresh sets kNoWrite while it loads, so this test also keeps a reload from starting inside
    // another.
    if (!(flags & CRegistry::kReloadOnRead) || (flags & CRegistry::kNoWrite))
        return;
    // Without an open key a reload can work only in deferred mode, where refresh opens the key
    // itself.
    if (m_pOwner->key() || (flags & CRegistry::kDeferredOpen))
        m_pOwner->refresh();
}

const wchar_t* CRegEntry::getString()
{
    // Must come before the switch, since a reload can change both the type and the content of this
    // entry.
    reloadIfWanted();
    wchar_t* buffer = ensureTextBuffer();
    switch (m_nType)
    {
    case REG_SZ:
        break;
    case REG_DWORD:
        std::swprintf(buffer, kTextRoom, L"%lu", static_cast<unsigned long>(m_dwNumber));
        break;
    case REG_MULTI_SZ:
        getMulti(buffer, kTextRoom);
        break;
    case REG_BINARY: {
        // Binary data read as UTF-16 text up to its first zero.
        std::wstring text = plat::utf16leToWide(m_bytes.data(), m_bytes.size() & ~size_t(1));
        // find gives npos, the largest size_t, when there is no zero, so it then drops out of the
        // minimum. The cap of kTextRoom - 1 leaves room for the terminator copied below.
        text.resize(std::min({text.find(L'\0'), text.size(), size_t(kTextRoom - 1)}));
        std::wmemcpy(buffer, text.c_str(), text.size() + 1);
        break;
    }
    default:
        buffer[0] = L'\0';
        break;
    }
    return buffer;
}

int CRegEntry::integerValue()
{
    switch (m_nType)
    {
    case REG_SZ:
    case REG_BINARY: {
        long long v = leadingInteger(getString());
        return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
    }
    case REG_DWORD:
        // A large number wraps here instead of being clamped as text is: 0xFFFFFFFF reads as -1,
        // while operator double gives 4294967295.
        return static_cast<int>(m_dwNumber);
    default:
        return 0;
    }
}

CRegEntry::operator int()
{
    return integerValue();
}

CRegEntry::operator bool()
{
    return integerValue() != 0;
}

CRegEntry::operator double()
{
    switch (m_nType)
    {
    case REG_SZ:
    case REG_BINARY:
        return leadingReal(getString());
    case REG_DWORD:
        return static_cast<double>(m_dwNumber);
    default:
        return 0.0;
    }
}

DWORD CRegEntry::getDword()
{
    // Base 0 honours prefixes, unlike the int conversion: "0x10" gives 16 here and 0 there, "010"
    // gives 8 here and 10 there.
    if (m_nType == REG_SZ || m_nType == REG_BINARY)
        return static_cast<DWORD>(std::wcstoul(getString(), nullptr, 0));
    return m_dwNumber;
}

bool CRegEntry::deleteValue()
{
    // Only the flag is dropped; name, type and content stay in the entry, and the next write sets
    // the flag again.
    m_bExists = false;
    if (m_name.empty() || !m_pOwner)
        return false;
    m_pOwner->openDeferred(KEY_SET_VALUE);
    bool ok = false;
    if (m_pOwner->key())
        ok = RegDeleteValueW(m_pOwner->key(), m_name.c_str()) == ERROR_SUCCESS;
    m_pOwner->closeDeferred();
    return ok;
}

void CRegEntry::assign(CRegEntry& other)
{
    // An entry that already has a name keeps it, so the other's value is stored under this entry's
    // name. A source with no type set copies no value.
    if (m_name.empty())
        m_name = other.m_name;
    switch (other.m_nType)
    {
    case REG_SZ:
        setString(other.getString());
        break;
    case REG_DWORD:
        setDword(other.m_dwNumber);
        break;
    case REG_BINARY:
        setBinary(other.m_bytes.data(), static_cast<DWORD>(other.m_bytes.size()));
        break;
    case REG_MULTI_SZ:
        m_strings = other.m_strings;
        writeMulti();
        break;
    default:
        break;
    }
}

DWORD CRegEntry::getBinary(BYTE* buffer, DWORD size) const
{
    const DWORD n = std::min<DWORD>(size, static_cast<DWORD>(m_bytes.size()));
    if (buffer && n)
        std::memcpy(buffer, m_bytes.data(), n);
    return buffer ? n : 0;
}

DWORD CRegEntry::getMulti(wchar_t* buffer, DWORD size) const
{
    if (!buffer || size == 0)
        return 0;
    DWORD pos = 0;
    for (const auto& s : m_strings)
    {
        // Room for this string, its terminator and the final one.
        if (pos + s.size() + 2 > size)
            break;
        std::wmemcpy(buffer + pos, s.data(), s.size());
        pos += static_cast<DWORD>(s.size());
        buffer[pos++] = L'\0';
    }
    buffer[pos++] = L'\0';
    return pos;
}

DWORD CRegEntry::getMultiLength() const
{
    if (m_strings.empty())
        return 0;
    // Counts what getMulti needs to copy everything: "a" and "b" give 1 + 2 + 2 = 5. An empty list
    // gives 0, although getMulti still writes one zero for it.
    DWORD n = 1;
    for (const auto& s : m_strings)
        n += static_cast<DWORD>(s.size()) + 1;
    return n;
}

std::wstring CRegEntry::getMultiAt(DWORD index) const
{
    return index < m_strings.size() ? m_strings[index] : std::wstring();
}

void CRegEntry::setMultiAt(DWORD index, const wchar_t* text)
{
    // The list may grow by one at its end but gets no gaps: with two strings, index 2 appends and
    // index 3 is ignored.
    if (index > m_strings.size())
        return;
    if (index == m_strings.size())
        m_strings.emplace_back(text ? text : L"");
    else
        m_strings[index] = text ? text : L"";
    writeMulti();
}

void CRegEntry::removeMultiAt(DWORD index)
{
    if (index >= m_strings.size())
        return;
    m_strings.erase(m_strings.begin() + index);
    writeMulti();
}
