#include "zqJsonValue.h"

#include "Platform/Utf.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace
{
// Position of a code point in UTF-16 code-unit order: characters above U+FFFF begin with a
// surrogate (D800-DBFF), so they sort before U+E000 to U+FFFF.
inline uint32_t utf16Rank(wchar_t ch)
{
    const uint32_t c = static_cast<uint32_t>(ch);
    return (c >= 0xE000 && c <= 0xFFFF) ? c + 0x200000 : c;
}
} // namespace

bool jsonKeyLess::operator()(const std::wstring& a, const std::wstring& b) const
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i)
    {
        if (a[i] != b[i])
            return utf16Rank(a[i]) < utf16Rank(b[i]);
    }
    return a.size() < b.size();
}

std::wstring jsonWidenA(const char* text)
{
    return text ? plat::utf8ToWide(text) : std::wstring();
}

void jsonReplaceAll(std::wstring& text, std::wstring_view from, std::wstring_view to)
{
    if (from.empty())
        return;
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::wstring::npos)
    {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
}

std::wstring jsonQuote(std::wstring_view text)
{
    static const wchar_t hex[] = L"0123456789abcdef";
    std::wstring out;
    out.reserve(text.size() + 2);
    out += L'"';
    for (wchar_t ch : text)
    {
        switch (ch)
        {
        case L'\\':
            out += L"\\\\";
            break;
        case L'"':
            out += L"\\\"";
            break;
        case L'\n':
            out += L"\\n";
            break;
        case L'\r':
            out += L"\\r";
            break;
        case L'\t':
            out += L"\\t";
            break;
        case L'\b':
            out += L"\\b";
            break;
        case L'\f':
            out += L"\\f";
            break;
        default:
            // The service's strict parser rejects raw control characters.
            if (ch >= 0 && ch < 0x20)
            {
                out += L"\\u00";
                out += hex[(ch >> 4) & 0xF];
                out += hex[ch & 0xF];
            }
            else
                out += ch;
        }
    }
    out += L'"';
    return out;
}

zqJsonValue_C::zqJsonValue_C(const wchar_t* text)
{
    setString(text);
}

zqJsonValue_C::zqJsonValue_C(const std::wstring& text)
{
    setWString(text);
}

zqJsonValue_C::zqJsonValue_C(const char* text)
{
    setStringA(text);
}

zqJsonValue_C::zqJsonValue_C(int value)
{
    setInt(value);
}

zqJsonValue_C::zqJsonValue_C(long value)
{
    setInt64(value);
}

zqJsonValue_C::zqJsonValue_C(long long value)
{
    setInt64(value);
}

zqJsonValue_C::zqJsonValue_C(double value)
{
    setDouble(value);
}

zqJsonValue_C::zqJsonValue_C(float value)
{
    setDouble(value);
}

zqJsonValue_C::zqJsonValue_C(zqJsonType_E type)
{
    switch (type)
    {
    case jsonString:
    case jsonString2:
        setString(L"");
        break;
    case jsonLiteral:
        setLiteral(jsonNull);
        break;
    case jsonDouble:
        setDouble(0.0);
        break;
    case jsonInt:
        setInt64(0);
        break;
    case jsonArray:
        setArray();
        break;
    case jsonObject:
        setObject();
        break;
    default:
        break;
    }
}

zqJsonValue_C::~zqJsonValue_C()
{
    release();
}

bool zqJsonValue_C::release()
{
    switch (m_nType)
    {
    case jsonString:
    case jsonString2:
        delete m_pString;
        break;
    case jsonArray:
        for (zqJsonValue_C* v : *m_pArray)
            delete v;
        delete m_pArray;
        break;
    case jsonObject:
        for (auto& [key, v] : *m_pObject)
            delete v;
        delete m_pObject;
        break;
    default:
        break;
    }
    m_nType = jsonNone;
    m_nValue = 0;
    return true;
}

bool zqJsonValue_C::setString(const wchar_t* text)
{
    return setWString(text ? std::wstring(text) : std::wstring());
}

bool zqJsonValue_C::setWString(const std::wstring& text)
{
    auto* copy = new std::wstring(text); // before release: text may live inside this value
    release();
    m_nType = jsonString;
    m_pString = copy;
    return true;
}

bool zqJsonValue_C::setWString(std::wstring&& text)
{
    auto* moved = new std::wstring(std::move(text));
    release();
    m_nType = jsonString;
    m_pString = moved;
    return true;
}

bool zqJsonValue_C::setStringA(const char* text)
{
    return setWString(jsonWidenA(text));
}

bool zqJsonValue_C::setInt64(int64_t value)
{
    release();
    m_nType = jsonInt;
    m_nValue = value;
    return true;
}

bool zqJsonValue_C::setInt(int value)
{
    return setInt64(value);
}

bool zqJsonValue_C::setDouble(double value)
{
    release();
    m_nType = jsonDouble;
    m_dValue = value;
    return true;
}

bool zqJsonValue_C::setLiteral(int32_t code)
{
    release();
    m_nType = jsonLiteral;
    m_nLiteral = code;
    return true;
}

bool zqJsonValue_C::setBool(uint8_t value)
{
    return setLiteral(value == 1 ? jsonTrue : value == 0 ? jsonFalse : jsonNull);
}

bool zqJsonValue_C::setArray()
{
    release();
    m_nType = jsonArray;
    m_pArray = new zqJsonArray;
    return true;
}

bool zqJsonValue_C::setObject()
{
    release();
    m_nType = jsonObject;
    m_pObject = new zqJsonObject;
    return true;
}

zqJsonValue_C& zqJsonValue_C::makeString(const wchar_t* text)
{
    setString(text);
    return *this;
}

zqJsonValue_C& zqJsonValue_C::makeWString(const std::wstring& text)
{
    setWString(text);
    return *this;
}

zqJsonValue_C& zqJsonValue_C::makeStringA(const char* text)
{
    setStringA(text);
    return *this;
}

zqJsonValue_C& zqJsonValue_C::makeInt64(int64_t value)
{
    setInt64(value);
    return *this;
}

zqJsonValue_C& zqJsonValue_C::makeInt(int value)
{
    setInt(value);
    return *this;
}

zqJsonValue_C& zqJsonValue_C::makeDouble(double value)
{
    setDouble(value);
    return *this;
}

zqJsonValue_C& zqJsonValue_C::makeLiteral(int32_t code)
{
    setLiteral(code);
    return *this;
}

zqJsonValue_C& zqJsonValue_C::makeBool(uint8_t value)
{
    setBool(value);
    return *this;
}

zqJsonValue_C& zqJsonValue_C::makeArray()
{
    setArray();
    return *this;
}

zqJsonValue_C& zqJsonValue_C::makeObject()
{
    setObject();
    return *this;
}

bool zqJsonValue_C::appendCopy(const zqJsonValue_C& value)
{
    if (m_nType != jsonArray)
        return false;
    auto* copy = new zqJsonValue_C;
    copy->assign(value);
    m_pArray->push_back(copy);
    return true;
}

bool zqJsonValue_C::append(zqJsonValue_C* value)
{
    if (m_nType != jsonArray || !value || value == this)
        return false;
    m_pArray->push_back(value);
    return true;
}

bool zqJsonValue_C::insertCopy(const std::wstring& key, const zqJsonValue_C& value)
{
    if (m_nType != jsonObject || m_pObject->count(key))
        return false;
    auto* copy = new zqJsonValue_C;
    copy->assign(value);
    m_pObject->emplace(key, copy);
    return true;
}

bool zqJsonValue_C::insert(const std::wstring& key, zqJsonValue_C* value)
{
    if (m_nType != jsonObject || !value || value == this)
        return false;
    return m_pObject->emplace(key, value).second;
}

bool zqJsonValue_C::addMemberCopy(const wchar_t* key, const zqJsonValue_C& value)
{
    return insertCopy(key ? key : L"", value);
}

bool zqJsonValue_C::addMember(const wchar_t* key, zqJsonValue_C* value)
{
    return insert(key ? key : L"", value);
}

bool zqJsonValue_C::removeMember(const wchar_t* key)
{
    if (m_nType != jsonObject)
        return false;
    auto it = m_pObject->find(key ? key : L"");
    if (it == m_pObject->end())
        return false;
    delete it->second;
    m_pObject->erase(it);
    return true;
}

zqJsonValue_C* zqJsonValue_C::member(const wchar_t* key)
{
    if (m_nType != jsonObject)
        return nullptr;
    auto [it, added] = m_pObject->try_emplace(key ? key : L"", nullptr);
    if (added)
        it->second = new zqJsonValue_C;
    return it->second;
}

zqJsonValue_C* zqJsonValue_C::memberA(const char* key)
{
    return member(jsonWidenA(key).c_str());
}

zqJsonArray* zqJsonValue_C::getArray()
{
    return m_nType == jsonArray ? m_pArray : nullptr;
}

const zqJsonArray* zqJsonValue_C::getArray() const
{
    return m_nType == jsonArray ? m_pArray : nullptr;
}

zqJsonObject* zqJsonValue_C::getObject()
{
    return m_nType == jsonObject ? m_pObject : nullptr;
}

const zqJsonObject* zqJsonValue_C::getObject() const
{
    return m_nType == jsonObject ? m_pObject : nullptr;
}

const wchar_t* zqJsonValue_C::getString() const
{
    return m_nType == jsonString ? m_pString->c_str() : nullptr;
}

int64_t zqJsonValue_C::getInt64(int64_t defaultValue) const
{
    switch (m_nType)
    {
    case jsonLiteral:
        if (m_nLiteral == jsonTrue)
            return 1;
        if (m_nLiteral == jsonFalse || m_nLiteral == jsonNull)
            return 0;
        return defaultValue;
    case jsonDouble:
        // Out of range (1e400 reads as infinity) the cast is undefined: clamp, and NaN is 0.
        if (std::isnan(m_dValue))
            return 0;
        if (m_dValue >= 9223372036854775808.0)
            return INT64_MAX;
        if (m_dValue < -9223372036854775808.0)
            return INT64_MIN;
        return static_cast<int64_t>(m_dValue);
    case jsonInt:
        return m_nValue;
    default:
        return defaultValue;
    }
}

double zqJsonValue_C::getDouble(double defaultValue) const
{
    if (m_nType == jsonDouble)
        return m_dValue;
    if (m_nType == jsonInt)
        return static_cast<double>(m_nValue);
    return defaultValue;
}

bool zqJsonValue_C::assign(const zqJsonValue_C& other)
{
    if (other.m_nType == jsonNone)
        return false;
    if (&other == this)
        return true;
    // Built aside first: `other` may be a member of this very value.
    zqJsonValue_C copy;
    switch (other.m_nType)
    {
    case jsonString:
    case jsonString2:
        copy.setWString(*other.m_pString);
        copy.m_nType = other.m_nType;
        break;
    case jsonLiteral:
        copy.setLiteral(other.m_nLiteral);
        break;
    case jsonDouble:
        copy.setDouble(other.m_dValue);
        break;
    case jsonInt:
        copy.setInt64(other.m_nValue);
        break;
    case jsonArray:
        copy.setArray();
        for (const zqJsonValue_C* v : *other.m_pArray)
            copy.appendCopy(*v);
        break;
    case jsonObject:
        copy.setObject();
        for (const auto& [key, v] : *other.m_pObject)
            copy.insertCopy(key, *v);
        break;
    default:
        return false;
    }
    copy.m_bNewline = other.m_bNewline;
    release();
    m_nType = copy.m_nType;
    m_nValue = copy.m_nValue; // the widest member carries every kind's content
    m_bNewline = copy.m_bNewline;
    copy.m_nType = jsonNone;
    copy.m_nValue = 0;
    return true;
}

bool zqJsonValue_C::clear()
{
    switch (m_nType)
    {
    case jsonString:
    case jsonString2:
        m_pString->clear();
        return true;
    case jsonLiteral:
        m_nLiteral = jsonNull;
        return true;
    case jsonDouble:
        m_dValue = 0.0;
        return true;
    case jsonInt:
        m_nValue = 0;
        return true;
    case jsonArray:
        for (zqJsonValue_C* v : *m_pArray)
            delete v;
        m_pArray->clear();
        return true;
    case jsonObject:
        for (auto& [key, v] : *m_pObject)
            delete v;
        m_pObject->clear();
        return true;
    default:
        return false;
    }
}

std::wstring zqJsonValue_C::toString(bool quoteStrings) const
{
    std::wstring out;
    appendText(out, quoteStrings);
    return out;
}

void zqJsonValue_C::appendText(std::wstring& out, bool quoteStrings) const
{
    switch (m_nType)
    {
    case jsonString:
    case jsonString2:
        if (quoteStrings)
            out += jsonQuote(*m_pString);
        else
            out += *m_pString;
        break;
    case jsonLiteral:
        if (m_nLiteral == jsonTrue)
            out += L"true";
        else if (m_nLiteral == jsonFalse)
            out += L"false";
        else if (m_nLiteral == jsonNull)
            out += L"null";
        break;
    case jsonDouble: {
        // "%.16f" kept to its 30-character field; to_chars is immune to the user's locale.
        char buf[400];
        auto res = std::to_chars(buf, buf + sizeof buf, m_dValue, std::chars_format::fixed, 16);
        size_t n = res.ec == std::errc() ? static_cast<size_t>(res.ptr - buf) : 0;
        if (n > 30)
            n = 30;
        out.append(buf, buf + n);
        break;
    }
    case jsonInt: {
        char buf[24];
        auto res = std::to_chars(buf, buf + sizeof buf, m_nValue);
        out.append(buf, res.ptr);
        break;
    }
    case jsonArray:
        writeArray(out, quoteStrings);
        break;
    case jsonObject:
        writeObject(out, quoteStrings);
        break;
    default:
        break;
    }
}

void zqJsonValue_C::writeArray(std::wstring& out, bool quoteStrings) const
{
    out += L" [ ";
    bool first = true;
    for (const zqJsonValue_C* v : *m_pArray)
    {
        if (!first)
            out += m_bNewline ? L" , \n" : L" , ";
        first = false;
        v->appendText(out, quoteStrings);
    }
    out += L" ] ";
}

void zqJsonValue_C::writeObject(std::wstring& out, bool quoteStrings) const
{
    out += L" { ";
    bool first = true;
    for (const auto& [key, v] : *m_pObject)
    {
        if (!first)
            out += m_bNewline ? L" , \n" : L" , ";
        first = false;
        out += jsonQuote(key);
        out += L" : ";
        v->appendText(out, quoteStrings);
    }
    out += L" } ";
}
