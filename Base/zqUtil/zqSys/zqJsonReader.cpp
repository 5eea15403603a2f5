#include "zqJsonReader.h"

#include "Platform/Utf.h"

#include <charconv>
#include <cstdlib>
#include <cwctype>
#include <iterator>
#include <locale.h>
#include <sstream>

namespace
{
bool isWhite(wchar_t c)
{
    switch (c)
    {
    case 9:
    case 11:
    case 12:
    case 32:
    case 160:
    case 5760:
    case 6158:
    case 8239:
    case 8287:
    case 12288:
        return true;
    default:
        return c >= 8192 && c <= 8202;
    }
}

bool isLineTerminator(wchar_t c)
{
    return c == 10 || c == 13 || c == 8232 || c == 8233;
}

bool isNumberChar(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == L'.' || c == L'e' || c == L'E';
}

int hexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// Escaped surrogate pairs (\ud83c\udfc1) become the one character they encode.
void joinSurrogates(std::wstring& text)
{
    size_t out = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        wchar_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
        {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        text[out++] = c;
    }
    text.resize(out);
}
} // namespace

const wchar_t* zqJsonReader_C::errorMessage(int code)
{
    switch (code)
    {
    case errBadUnicodeEscape:
        return L"Invalid Unicode escape sequence";
    case errPastEnd:
        return L"Tried to read past End of File";
    case errArrayEnd:
        return L"Error reading Array, ] expected";
    case errUnquotedName:
        return L"Unquoted object names not allowed";
    case errColonExpected:
        return L"Error reading Object, : expected after name";
    case errObjectEnd:
        return L"Error reading Object, } expected";
    case errNoValue:
        return L"Could not find a valid Object value";
    case errBadLiteral:
        return L"Invalid unquoted string, or misspelled literal";
    case errDuplicateName:
        return L"Duplicate value name in Object";
    case errTooDeep:
        return L"Nesting too deep, reading stopped";
    default:
        return L"";
    }
}

std::wstring zqJsonReader_C::errorText() const
{
    std::wstring out;
    for (size_t i = 0; i < m_errors.size(); ++i)
    {
        if (i)
            out += L'\n';
        out += errorMessage(m_errors[i].code);
        out += L" on line " + std::to_wstring(m_errors[i].line) + L", column " +
               std::to_wstring(m_errors[i].column) + L".";
    }
    return out;
}

void zqJsonReader_C::addError(int code)
{
    m_errors.push_back({m_nLine, m_nColumn, code});
}

zqJsonValue_C* zqJsonReader_C::parseText(const wchar_t* text, size_t length)
{
    m_pStart = text;
    m_nLength = text ? length : 0;
    m_nNext = 0;
    m_nLine = 1;
    m_nColumn = -1;
    m_bEndReached = false;
    m_chPrev = 0;
    m_chRaw = m_chCurrent = 0;
    m_bEscaped = false;
    m_bAborted = false;
    zqJsonValue_C* value = readValue(0);
    m_pStart = nullptr;
    return value;
}

zqJsonValue_C* zqJsonReader_C::parseTextA(const char* text, size_t length)
{
    const std::wstring wide = text ? plat::utf8ToWide(std::string_view(text, length)) : std::wstring();
    return parseText(wide.data(), wide.size());
}

zqJsonValue_C* zqJsonReader_C::parseStringA(const char* text)
{
    return parseTextA(text, text ? std::char_traits<char>::length(text) : 0);
}

zqJsonValue_C* zqJsonReader_C::parseStream(std::istream& in)
{
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return parseTextA(text.data(), text.size());
}

zqJsonValue_C* zqJsonReader_C::parseWStream(std::wistream& in)
{
    const std::wstring text{std::istreambuf_iterator<wchar_t>(in), std::istreambuf_iterator<wchar_t>()};
    return parseText(text.data(), text.size());
}

// The text, then an end mark 0, then a second 0 that sets the end flag; past that every
// request is an error and the raw character stays 0.
void zqJsonReader_C::readNext()
{
    if (m_bEndReached)
    {
        addError(errPastEnd);
        return;
    }
    wchar_t c = 0;
    if (m_nNext < m_nLength)
        c = m_pStart[m_nNext];
    else if (m_nNext > m_nLength)
        m_bEndReached = true;
    ++m_nNext;
    if (m_chPrev == L'\n')
    {
        ++m_nLine;
        m_nColumn = 1;
    }
    else
        ++m_nColumn;
    m_chPrev = c;
    m_chRaw = c;
}

void zqJsonReader_C::backUp(size_t count)
{
    if (count == 0)
        return;
    if (count > m_nNext)
        count = m_nNext;
    m_nNext -= count;
    if (static_cast<int64_t>(count) == m_nColumn && m_nLine > 1)
    {
        m_nColumn = 1;
        --m_nLine;
    }
    else
        m_nColumn -= static_cast<int32_t>(count);
    m_bEndReached = false;
    m_chPrev = (m_nNext > 0 && m_nNext - 1 < m_nLength) ? m_pStart[m_nNext - 1] : 0;
}

void zqJsonReader_C::advance(bool skipWhite, bool decodeEscapes, bool skipComments, bool keepRaw)
{
    if (!keepRaw)
        readNext();
    m_bEscaped = false;
    for (;;)
    {
        if (skipWhite && (isWhite(m_chRaw) || isLineTerminator(m_chRaw)))
        {
            readNext();
            continue;
        }
        if (skipComments && m_chRaw == L'/' && skipComment())
            continue;
        break;
    }
    if (decodeEscapes && m_chRaw == L'\\')
    {
        wchar_t decoded;
        if (readEscape(decoded))
        {
            m_chCurrent = decoded;
            m_bEscaped = true;
            return;
        }
    }
    m_chCurrent = m_chRaw;
}

// At a slash: true when a comment was skipped (the raw character is then the one after it).
bool zqJsonReader_C::skipComment()
{
    readNext();
    if (m_chRaw == L'*')
    {
        bool star = true; // the opener's star may close the comment: /*/ is complete
        for (;;)
        {
            readNext();
            if (m_bEndReached)
                return true;
            if (star && m_chRaw == L'/')
            {
                readNext();
                return true;
            }
            star = m_chRaw == L'*';
        }
    }
    if (m_chRaw == L'/')
    {
        for (;;)
        {
            readNext();
            if (m_bEndReached)
                return true;
            if (isLineTerminator(m_chRaw))
            {
                while (isLineTerminator(m_chRaw))
                    readNext();
                return true;
            }
        }
    }
    backUp(1);
    m_chRaw = L'/';
    return false;
}

// At a backslash: true with the delivered character, false when it stays a plain backslash.
bool zqJsonReader_C::readEscape(wchar_t& out)
{
    readNext();
    switch (m_chRaw)
    {
    case L'"':
        out = L'"';
        return true;
    case L'/':
        out = L'/';
        return true;
    case L'\\':
        out = L'\\';
        return true;
    case L'b':
        out = 8;
        return true;
    case L'f':
        out = 12;
        return true;
    case L'n':
        out = 10;
        return true;
    case L'r':
        out = 13;
        return true;
    case L't':
        out = 9;
        return true;
    case L'v':
        if (m_bNoVerticalTab)
            break;
        out = 11;
        return true;
    case L'u': {
        int code = 0;
        for (int i = 0; i < 4; ++i)
        {
            readNext();
            const int h = hexValue(m_chRaw);
            if (h < 0)
            {
                // Back to the character after the backslash, which is delivered as it stands.
                addError(errBadUnicodeEscape);
                backUp(static_cast<size_t>(i) + 2);
                m_chRaw = L'\\';
                out = L'\\';
                return true;
            }
            code = code * 16 + h;
        }
        out = static_cast<wchar_t>(code);
        return true;
    }
    default:
        break;
    }
    backUp(1);
    m_chRaw = L'\\';
    return false;
}

zqJsonValue_C* zqJsonReader_C::readValue(int depth)
{
    m_bNoValue = false;
    auto* value = new zqJsonValue_C;
    advance(true, false, true);
    switch (m_chCurrent)
    {
    case L'"':
        readString(value);
        break;
    case L't':
    case L'f':
    case L'n':
        readLiteral(value);
        break;
    case L'[':
    case L'{':
        if (depth >= kMaxDepth)
        {
            addError(errTooDeep);
            m_bAborted = true;
        }
        else if (m_chCurrent == L'[')
            readArray(value, depth + 1);
        else
            readObject(value, depth + 1);
        break;
    default:
        if (m_chCurrent == L'-' || (m_chCurrent >= L'0' && m_chCurrent <= L'9'))
            readNumber(value);
        else
        {
            addError(errNoValue);
            m_bNoValue = true;
        }
    }
    return value;
}

void zqJsonReader_C::readString(zqJsonValue_C* value)
{
    std::wstring text;
    for (;;)
    {
        advance(false, true, false);
        if ((!m_bEscaped && m_chCurrent == L'"') || m_chCurrent == 0)
            break;
        text += m_chCurrent;
    }
    joinSurrogates(text);
    value->setWString(std::move(text));
    advance(true, true, true);
}

void zqJsonReader_C::readNumber(zqJsonValue_C* value)
{
    std::string text(1, static_cast<char>(m_chCurrent));
    bool floating = false;
    for (;;)
    {
        advance(false, true, false);
        if (!isNumberChar(m_chCurrent))
            break;
        floating = floating || m_chCurrent == L'.' || m_chCurrent == L'e' || m_chCurrent == L'E';
        text += static_cast<char>(m_chCurrent);
    }
    if (floating)
    {
        // from_chars reads '.' whatever the user's locale says.
        double d = 0.0;
        if (std::from_chars(text.data(), text.data() + text.size(), d).ec == std::errc::result_out_of_range)
        {
            // Beyond double range: infinity or zero with the sign, as the C library gives.
            static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
            d = strtod_l(text.c_str(), nullptr, cLocale);
        }
        value->setDouble(d);
    }
    else
        value->setInt64(std::strtoll(text.c_str(), nullptr, 10));
    advance(true, false, true, true);
}

void zqJsonReader_C::readLiteral(zqJsonValue_C* value)
{
    const wchar_t* rest = m_chCurrent == L't' ? L"rue" : m_chCurrent == L'f' ? L"alse" : L"ull";
    const int32_t code = m_chCurrent == L't' ? jsonTrue : m_chCurrent == L'f' ? jsonFalse : jsonNull;
    for (const wchar_t* p = rest; *p; ++p)
    {
        advance(false, true, true);
        if (m_chCurrent != *p)
        {
            addError(errBadLiteral);
            return;
        }
    }
    advance(true, false, true);
    value->setLiteral(code);
}

void zqJsonReader_C::readArray(zqJsonValue_C* value, int depth)
{
    value->setArray();
    do
    {
        if (m_bEndReached)
        {
            advance(true, false, true);
            break;
        }
        zqJsonValue_C* element = readValue(depth);
        if (m_bAborted)
        {
            // Keep what was read below; the too-deep value itself is of kind none.
            if (element->getType() == jsonNone)
                delete element;
            else
                value->append(element);
            return;
        }
        if (element->getType() == jsonNone)
        {
            if (!m_bNoValue)
                addError(errNoValue);
            delete element;
        }
        else
            value->append(element);
    } while (m_chCurrent == L',');
    if (m_chCurrent == L']')
        advance(true, false, true);
    else
        addError(errArrayEnd);
}

void zqJsonReader_C::readObject(zqJsonValue_C* value, int depth)
{
    value->setObject();
    while (!m_bEndReached)
    {
        advance(true, false, true);
        if (m_chCurrent == L'}')
            break;
        std::wstring name = readName();
        if (m_chCurrent != L':')
        {
            addError(errColonExpected);
            return;
        }
        zqJsonValue_C* member = readValue(depth);
        if (m_bAborted)
        {
            if (member->getType() == jsonNone ||
                !value->getObject()->try_emplace(std::move(name), member).second)
                delete member;
            return;
        }
        if (!value->getObject()->try_emplace(std::move(name), member).second)
        {
            addError(errDuplicateName);
            delete member;
        }
        if (m_chCurrent == L',')
            continue;
        if (m_chCurrent != L'}')
            addError(errObjectEnd);
        break;
    }
    advance(true, false, true);
}

std::wstring zqJsonReader_C::readName()
{
    std::wstring name;
    const wchar_t quote = m_chCurrent;
    if (quote == L'"' || quote == L'\'')
    {
        for (;;)
        {
            advance(false, true, false);
            if (atEndMark())
                break;
            if (!m_bEscaped && m_chCurrent == quote)
            {
                advance(true, false, true);
                break;
            }
            name += m_chCurrent;
        }
        joinSurrogates(name);
        return name;
    }
    if (!m_bAllowUnquotedNames)
        addError(errUnquotedName);
    while (!atEndMark() && m_chCurrent != L':')
    {
        if (std::iswspace(static_cast<wint_t>(m_chCurrent)))
        {
            advance(true, false, true);
            break;
        }
        name += m_chCurrent;
        advance(false, true, false);
    }
    return name;
}
