/*
 * Turns JSON text into a tree of zqJsonValue_C nodes using two parsers. UTF-8 text goes first to
 * the strict one-pass zqJsonFastParser_C; when that returns null, the lenient zqJsonParser_C reads
 * the same text from the start. Wide text goes straight to the lenient parser, the only one that
 * records errors in the reader. Both build through a zqJsonTreeBuilder_C and collect the children
 * of open containers on one shared stack, where each nested container uses the part above its own
 * base index.
 */
#include "zqJsonReader.h"

#include "Platform/Utf.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <iterator>
#include <locale.h>
#include <memory>
#include <sstream>
#include <unordered_set>

namespace
{
// Line feed, carriage return and the two Unicode line separators are missing here on purpose of
// the split with isLineTerminator: a line comment ends at those but not at a blank, so code
// skipping all white space has to ask both.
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

// White space that is a single unit in wide text and in UTF-8 alike, so a run of it can be passed
// without decoding. Unlike isWhite it includes 10 and 13.
bool isPlainWhite(uint32_t u)
{
    return u == 32 || (u >= 9 && u <= 13);
}

// The set of isNumberChar, tested on undecoded units. Bytes of a multi-byte UTF-8 character are
// 0x80 or more and so cannot match.
bool isNumberUnit(uint32_t u)
{
    return (u >= '0' && u <= '9') || u == '+' || u == '-' || u == '.' || u == 'e' || u == 'E';
}

// Wide text: one character per unit.
struct WideSource
{
    const wchar_t* text;
    size_t length;

    uint32_t unit(size_t pos) const { return static_cast<uint32_t>(text[pos]); }
    // Units that stand for themselves, one character each.
    static bool isPlain(uint32_t) { return true; }
    wchar_t decode(size_t pos, size_t& units) const
    {
        units = 1;
        return text[pos];
    }
};

// UTF-8 read in place, character by character exactly as plat::utf8ToWide converts it.
struct Utf8Source
{
    const unsigned char* text;
    size_t length;

    uint32_t unit(size_t pos) const { return text[pos]; }
    static bool isPlain(uint32_t u) { return u < 0x80; }
    wchar_t decode(size_t pos, size_t& units) const
    {
        return static_cast<wchar_t>(plat::decodeUtf8At(text, length, pos, units));
    }
};

// Escaped surrogate pairs (\ud83c\udfc1) become the one character they encode.
void joinSurrogates(std::wstring& text)
{
    // Works in place: out never gets ahead of i, so no character is overwritten before it has been
    // read. A surrogate without its partner is kept as it is.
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

// The reader proper, over wide text or UTF-8 in place. The text is read character by character
// as a stream with an end mark, but runs of plain characters inside strings, names, numbers and
// white space are taken in one go. Line and column are worked out only when an error is recorded,
// by going over the characters read since the last time.
template <class Source> class zqJsonParser_C
{
public:
    zqJsonParser_C(zqJsonReader_C& reader, const Source& source) : m_reader(reader), m_src(source) {}

    // The root is returned even when errors were recorded, holding whatever could be read, so a
    // non-null result does not mean the text was correct.
    zqJsonValue_C* run()
    {
        zqJsonValue_C* root = m_build.newRoot();
        readValueInto(root, 0);
        m_build.finish(root);
        return root;
    }

private:
    static constexpr size_t kRing = 8; // start positions of the last characters read

    void pushStart(size_t pos)
    {
        // m_nRingTop only counts on and is reduced to a slot by the modulo; m_nRingCount says how
        // many slots hold a usable position.
        m_ring[m_nRingTop++ % kRing] = pos;
        if (m_nRingCount < kRing)
            ++m_nRingCount;
    }

    // A run of one-unit characters from `from` to the current position.
    void pushRun(size_t from)
    {
        // Only the last 8 positions can still be asked for: a run from 100 to 200 records just 192
        // to 199.
        size_t first = m_nNext - from > kRing ? m_nNext - kRing : from;
        for (size_t p = first; p < m_nNext; ++p)
            pushStart(p);
    }

    // The text, then an end mark 0, then a second 0 that sets the end flag; past that every
    // request is an error and the raw character stays 0.
    void readNext()
    {
        if (m_bEndReached)
        {
            addError(zqJsonReader_C::errPastEnd);
            return;
        }
        wchar_t c = 0;
        pushStart(m_nNext);
        if (m_nNext < m_src.length)
        {
            size_t units;
            c = m_src.decode(m_nNext, units);
            m_nNext += units;
        }
        else
        {
            // With length 3, the read at position 3 delivers the end mark and moves to 4, and the
            // read at 4 sets the flag. The extra step lets a caller meet the end mark as an
            // ordinary character before reading on becomes an error.
            if (m_nNext > m_src.length)
                m_bEndReached = true;
            ++m_nNext;
        }
        m_chRaw = c;
    }

    wchar_t charAt(size_t pos) const
    {
        if (pos >= m_src.length)
            return 0;
        size_t units;
        return m_src.decode(pos, units);
    }

    // Brings line and column up to the current position: a line begins after each line feed,
    // and its first character is column 1 (the text's very first is column 0).
    void sync()
    {
        // Resumes where the last call stopped, so the text is not counted again from its start for
        // each error. The end marks lie past the length, count as one unit each and also move the
        // column on.
        size_t p = m_nSyncPos;
        wchar_t prev = m_chSyncPrev;
        while (p < m_nNext)
        {
            size_t units = 1;
            const wchar_t c = p < m_src.length ? m_src.decode(p, units) : 0;
            if (prev == L'\n')
            {
                ++m_nLine;
                m_nColumn = 1;
            }
            else
                ++m_nColumn;
            prev = c;
            p += units;
        }
        m_nSyncPos = p;
        m_chSyncPrev = prev;
    }

    void addError(int code)
    {
        // Line and column lag behind the reading, so they have to be brought up to date before
        // they are stored. The position reported is that of the last character read.
        sync();
        m_reader.m_errors.push_back({m_nLine, m_nColumn, code});
    }

    // Steps back `count` characters.
    void backUp(size_t count)
    {
        // Only the position and the counters go back. m_chRaw still holds the character read last,
        // so each caller sets it afterwards to the character it wants to be standing on.
        if (count == 0)
            return;
        // The column has to match the current position before characters are taken off it.
        sync();
        if (count > m_nRingCount)
            count = m_nRingCount;
        if (static_cast<int64_t>(count) == m_nColumn && m_nLine > 1)
        {
            m_nColumn = 1;
            --m_nLine;
        }
        else
            m_nColumn -= static_cast<int32_t>(count);
        m_nRingTop -= count;
        m_nRingCount -= count;
        // After lowering the top, its slot holds the start of the earliest character given back,
        // which is where reading resumes. Stored starts are needed because a UTF-8 character can
        // span several units.
        m_nNext = count ? m_ring[m_nRingTop % kRing] : m_nNext;
        // The step back may have crossed the end marks; with the flag still set, the next read
        // would report an error instead of delivering the characters again.
        m_bEndReached = false;
        // sync has to restart from the new position with the character before it, otherwise a line
        // feed just ahead of that position would not start a new line.
        m_nSyncPos = m_nNext;
        m_chSyncPrev = m_nRingCount ? charAt(m_ring[(m_nRingTop - 1) % kRing]) : 0;
    }

    void skipPlainWhite()
    {
        const size_t from = m_nNext;
        while (m_nNext < m_src.length && isPlainWhite(m_src.unit(m_nNext)))
            ++m_nNext;
        if (m_nNext != from)
            pushRun(from);
    }

    // Plain characters of a string or quoted name up to the quote, a backslash or a 0.
    void takePlain(std::wstring& out, uint32_t quote)
    {
        // Whatever stops the run (the quote, a backslash, a 0 or a multi-byte character) is left
        // unread for the advance that follows, which decodes it and decides what it means. m_chRaw
        // is not touched here.
        const size_t from = m_nNext;
        size_t p = m_nNext;
        while (p < m_src.length)
        {
            const uint32_t u = m_src.unit(p);
            if (!Source::isPlain(u) || u == quote || u == '\\' || u == 0)
                break;
            ++p;
        }
        if (p == from)
            return;
        for (size_t i = from; i < p; ++i)
            out += static_cast<wchar_t>(m_src.unit(i));
        m_nNext = p;
        pushRun(from);
    }

    // The one step by which the value readers move on: reads a character, skips white space and
    // comments if asked, then decodes an escape if asked, leaving the result in m_chCurrent. With
    // keepRaw nothing is read first and the work starts from the character already in m_chRaw, as
    // readNumber needs once it has read the character ending the number.
    void advance(bool skipWhite, bool decodeEscapes, bool skipComments, bool keepRaw = false)
    {
        if (!keepRaw)
            readNext();
        m_bEscaped = false;
        // Loops because white space and comments can follow each other in any number. A slash that
        // opens no comment makes skipComment return false and is then delivered as it is.
        for (;;)
        {
            if (skipWhite && (isWhite(m_chRaw) || isLineTerminator(m_chRaw)))
            {
                skipPlainWhite();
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
                // Lets the string and name readers tell an escaped quote, which belongs to the
                // text, from the one that closes it.
                m_bEscaped = true;
                return;
            }
        }
        m_chCurrent = m_chRaw;
    }

    // At a slash: true when a comment was skipped (the raw character is then the one after it).
    bool skipComment()
    {
        readNext();
        if (m_chRaw == L'*')
        {
            bool star = true; // the opener's star may close the comment: /*/ is complete
            for (;;)
            {
                readNext();
                // A comment left open runs to the end of the text and records no error. The raw
                // character is then 0, which stops the loop in advance.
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
                    // Takes the whole run of line ends, so after a carriage return and line feed
                    // pair the raw character is the first one of the next line.
                    while (isLineTerminator(m_chRaw))
                        readNext();
                    return true;
                }
            }
        }
        // The character after the slash was read only to look at it, so it is given back and the
        // slash becomes the raw character again.
        backUp(1);
        m_chRaw = L'/';
        return false;
    }

    // At a backslash: true with the delivered character, false when it stays a plain backslash.
    bool readEscape(wchar_t& out)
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
            // With the flag set, \v is treated like an unknown escape: the backslash and the v
            // both stay in the text.
            if (m_reader.m_bNoVerticalTab)
                break;
            out = 11;
            return true;
        case L'u': {
            int code = 0;
            for (int i = 0; i < 4; ++i)
            {
                readNext();
                const int h = plat::hexDigitValue(m_chRaw);
                if (h < 0)
                {
                    // Back to the character after the backslash, which is delivered as it stands.
                    addError(zqJsonReader_C::errBadUnicodeEscape);
                    backUp(static_cast<size_t>(i) + 2);
                    m_chRaw = L'\\';
                    out = L'\\';
                    return true;
                }
                code = code * 16 + h;
            }
            // Half of a surrogate pair passes through as it is; joinSurrogates joins the halves
            // once the whole text is collected.
            out = static_cast<wchar_t>(code);
            return true;
        }
        default:
            break;
        }
        // Unknown escapes are no error: \q yields a plain backslash, and the q comes with the next
        // read.
        backUp(1);
        m_chRaw = L'\\';
        return false;
    }

    zqJsonValue_C* readValue(int depth)
    {
        zqJsonValue_C* value = m_build.newValue();
        readValueInto(value, depth);
        return value;
    }

    // Callers rely on where this stops: after a value read in full, m_chCurrent is the first
    // character behind it that is neither white space nor comment, so readArray and readObject can
    // test it for a comma or a closing bracket at once. After a failure the value keeps the kind
    // jsonNone.
    void readValueInto(zqJsonValue_C* value, int depth)
    {
        m_bNoValue = false;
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
            // Only arrays and objects add depth. m_bAborted makes the enclosing containers close
            // with what they hold and return without reading on.
            if (depth >= zqJsonReader_C::kMaxDepth)
            {
                addError(zqJsonReader_C::errTooDeep);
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
                // The character is not consumed. For an empty array it is the closing bracket,
                // which readArray then finds in m_chCurrent and accepts as its end.
                addError(zqJsonReader_C::errNoValue);
                m_bNoValue = true;
            }
        }
    }

    void readString(zqJsonValue_C* value)
    {
        m_text.clear();
        for (;;)
        {
            // takePlain copies the bulk and advance handles the single character that stopped it,
            // so the loop runs once per special character, not once per character.
            takePlain(m_text, '"');
            advance(false, true, false);
            if ((!m_bEscaped && m_chCurrent == L'"') || m_chCurrent == 0)
                break;
            m_text += m_chCurrent;
        }
        joinSurrogates(m_text);
        m_build.setString(value, m_text);
        advance(true, true, true);
    }

    void readNumber(zqJsonValue_C* value)
    {
        // readValueInto has already read the first character, a digit or a minus.
        m_number.assign(1, static_cast<char>(m_chCurrent));
        bool floating = false;
        for (;;)
        {
            const size_t from = m_nNext;
            while (m_nNext < m_src.length && isNumberUnit(m_src.unit(m_nNext)))
            {
                const char c = static_cast<char>(m_src.unit(m_nNext++));
                floating = floating || c == '.' || c == 'e' || c == 'E';
                m_number += c;
            }
            if (m_nNext != from)
                pushRun(from);
            // Reads the one character the run stopped at, decoding an escape, so that an escaped
            // digit still belongs to the number. Otherwise it is the character after the number.
            advance(false, true, false);
            if (!isNumberChar(m_chCurrent))
                break;
            floating = floating || m_chCurrent == L'.' || m_chCurrent == L'e' || m_chCurrent == L'E';
            m_number += static_cast<char>(m_chCurrent);
        }
        // A point or an exponent letter makes a double, anything else a 64-bit integer. The
        // collected characters need not form one number: both conversions use the leading part
        // that fits, so 12-3 gives 12. strtoll stops at the int64 limits instead of wrapping.
        if (floating)
        {
            // from_chars reads '.' whatever the user's locale says.
            double d = 0.0;
            if (std::from_chars(m_number.data(), m_number.data() + m_number.size(), d).ec ==
                std::errc::result_out_of_range)
            {
                // Beyond double range: infinity or zero with the sign, as the C library gives.
                static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
                d = strtod_l(m_number.c_str(), nullptr, cLocale);
            }
            value->setDouble(d);
        }
        else
            value->setInt64(std::strtoll(m_number.c_str(), nullptr, 10));
        // The character after the number is already in m_chRaw; reading another here would lose a
        // comma or closing bracket.
        advance(true, false, true, true);
    }

    void readLiteral(zqJsonValue_C* value)
    {
        const wchar_t* rest = m_chCurrent == L't' ? L"rue" : m_chCurrent == L'f' ? L"alse" : L"ull";
        const int32_t code = m_chCurrent == L't' ? jsonTrue : m_chCurrent == L'f' ? jsonFalse : jsonNull;
        for (const wchar_t* p = rest; *p; ++p)
        {
            advance(false, true, true);
            if (m_chCurrent != *p)
            {
                // Returns with the wrong character still in m_chCurrent, so after nul] the
                // enclosing array finds its closing bracket.
                addError(zqJsonReader_C::errBadLiteral);
                return;
            }
        }
        advance(true, false, true);
        value->setLiteral(code);
    }

    void readArray(zqJsonValue_C* value, int depth)
    {
        // The elements of the enclosing arrays lie below base and must stay untouched. The address
        // is taken only in finish, because nested arrays can make the vector reallocate. finish
        // also has to run on each way out, or the elements would be left for the enclosing array
        // to pick up.
        const size_t base = m_elements.size();
        auto finish = [&] {
            m_build.setArray(value, m_elements.data() + base, m_elements.size() - base);
            m_elements.resize(base);
        };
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
                    m_build.discard(element);
                else
                    m_elements.push_back(element);
                finish();
                return;
            }
            if (element->getType() == jsonNone)
            {
                // Avoids a second report of the same error: readValueInto sets the flag when it
                // has recorded errNoValue itself. A misspelled literal does not set it, so inside
                // an array it yields errBadLiteral and errNoValue.
                if (!m_bNoValue)
                    addError(zqJsonReader_C::errNoValue);
                m_build.discard(element);
            }
            else
                m_elements.push_back(element);
        } while (m_chCurrent == L',');
        finish();
        if (m_chCurrent == L']')
            advance(true, false, true);
        else
            addError(zqJsonReader_C::errArrayEnd);
    }

    // Small objects are searched member by member; a large one gets a hash set of its names.
    bool isDuplicate(size_t base, std::wstring_view key,
                     std::unique_ptr<std::unordered_set<std::wstring_view>>& seen)
    {
        // With the set in use, asking also inserts the name, so this is to be called once per
        // member, before the member is pushed. The set is built when the 33rd name is tested, from
        // the 32 names kept so far.
        const size_t count = m_members.size() - base;
        if (!seen && count < 32)
        {
            for (size_t i = base; i < m_members.size(); ++i)
                if (std::wstring_view(m_members[i].first) == key)
                    return true;
            return false;
        }
        if (!seen)
        {
            seen = std::make_unique<std::unordered_set<std::wstring_view>>();
            for (size_t i = base; i < m_members.size(); ++i)
                seen->insert(m_members[i].first);
        }
        return !seen->insert(key).second;
    }

    void readObject(zqJsonValue_C* value, int depth)
    {
        // As in readArray, members of enclosing objects lie below base, and finish hands over only
        // this object's share before it shortens the stack.
        const size_t base = m_members.size();
        std::unique_ptr<std::unordered_set<std::wstring_view>> seen;
        auto finish = [&] {
            m_build.setObject(value, m_members.data() + base, m_members.size() - base);
            m_members.resize(base);
        };
        while (!m_bEndReached)
        {
            advance(true, false, true);
            // Tested before each name, so this ends an empty object and also one with a comma
            // after its last member, without an error.
            if (m_chCurrent == L'}')
                break;
            readName();
            if (m_chCurrent != L':')
            {
                addError(zqJsonReader_C::errColonExpected);
                finish();
                return;
            }
            // Copied before the value is read, since a string or a nested name in that value
            // reuses m_text.
            const zqJsonKey key = m_build.copyKey(m_text);
            zqJsonValue_C* member = readValue(depth);
            if (m_bAborted)
            {
                // While unwinding, a repeated name is dropped without an error of its own;
                // errTooDeep is already recorded.
                if (member->getType() == jsonNone || isDuplicate(base, key, seen))
                    m_build.discard(member);
                else
                    m_members.push_back({key, member});
                finish();
                return;
            }
            // The first member of a name wins. The later one is still read in full, so that
            // reading goes on at the right place.
            if (isDuplicate(base, key, seen))
            {
                addError(zqJsonReader_C::errDuplicateName);
                m_build.discard(member);
            }
            else
                m_members.push_back({key, member});
            if (m_chCurrent == L',')
                continue;
            if (m_chCurrent != L'}')
                addError(zqJsonReader_C::errObjectEnd);
            break;
        }
        finish();
        advance(true, false, true);
    }

    // Tells the real end of the text from a 0 inside it, which m_chCurrent alone cannot. A name
    // therefore continues past a 0, unlike a string.
    bool atEndMark() const { return m_nNext > m_src.length; }

    // The name into m_text.
    void readName()
    {
        // Starts at the name's first character and leaves m_chCurrent at the character after the
        // name, where readObject expects the colon. Single and double quotes are both accepted,
        // and the name ends only at the same kind it began with.
        m_text.clear();
        const wchar_t quote = m_chCurrent;
        if (quote == L'"' || quote == L'\'')
        {
            for (;;)
            {
                takePlain(m_text, static_cast<uint32_t>(quote));
                advance(false, true, false);
                if (atEndMark())
                    break;
                if (!m_bEscaped && m_chCurrent == quote)
                {
                    advance(true, false, true);
                    break;
                }
                m_text += m_chCurrent;
            }
            joinSurrogates(m_text);
            return;
        }
        // Only records the error; the name is read all the same, up to a colon or white space, and
        // the object goes on normally.
        if (!m_reader.m_bAllowUnquotedNames)
            addError(zqJsonReader_C::errUnquotedName);
        while (!atEndMark() && m_chCurrent != L':')
        {
            if (std::iswspace(static_cast<wint_t>(m_chCurrent)))
            {
                advance(true, false, true);
                break;
            }
            m_text += m_chCurrent;
            advance(false, true, false);
        }
    }

    zqJsonReader_C& m_reader;
    const Source m_src;
    zqJsonTreeBuilder_C m_build;

    size_t m_nNext = 0; // position of the character the next read delivers
    bool m_bEndReached = false;
    wchar_t m_chRaw = 0;
    wchar_t m_chCurrent = 0;
    bool m_bEscaped = false;
    bool m_bNoValue = false; // the value reader itself recorded "no value" for this element
    bool m_bAborted = false;

    size_t m_ring[kRing] = {};
    size_t m_nRingTop = 0;
    size_t m_nRingCount = 0;

    // Line and column as of m_nSyncPos, and the character before it.
    size_t m_nSyncPos = 0;
    wchar_t m_chSyncPrev = 0;
    int32_t m_nLine = 1;
    // Starts at -1 so that counting the first character makes the column 0.
    int32_t m_nColumn = -1;

    std::wstring m_text;
    std::string m_number;
    std::vector<zqJsonValue_C*> m_elements; // of the arrays being read, innermost last
    std::vector<zqJsonMember_S> m_members;  // of the objects being read, innermost last
};

namespace
{
// Plain, strict JSON in UTF-8 read in one pass, for the common case. Anything the lenient reader
// would treat in its own way (comments, unusual escapes or white space, unquoted or duplicate
// names, empty arrays, errors of any kind) makes it give up, and the text is read again by the
// full reader, so the result is always the full reader's.
class zqJsonFastParser_C
{
public:
    // Thrown to leave any depth of nested calls at once; run catches it and returns null. Since
    // this parser has no access to the reader, giving up leaves no errors behind.
    struct GiveUp_S
    {
    };

    zqJsonFastParser_C(const unsigned char* text, size_t length) : m_p(text), m_end(text + length) {}

    // Cleans up after giving up. Values still on the two stacks have not been handed to a
    // container yet, so they are discarded one by one, and the unfinished root is finished and
    // deleted. After a success the stacks are empty and m_pRoot is null.
    ~zqJsonFastParser_C()
    {
        for (zqJsonValue_C* v : m_elements)
            m_build.discard(v);
        for (zqJsonMember_S& m : m_members)
            m_build.discard(m.second);
        if (m_pRoot)
        {
            m_build.finish(m_pRoot);
            delete m_pRoot;
        }
    }

    // The tree, or null when the full reader must read the text.
    zqJsonValue_C* run()
    {
        try
        {
            m_pRoot = m_build.newRoot();
            readValue(m_pRoot, 0);
            skipWhite();
            // The full reader ignores text after the value, but not all of it: it may take an
            // escape, a comment or other white space there for what they are.
            if (m_p < m_end)
                return nullptr;
        }
        catch (const GiveUp_S&)
        {
            return nullptr;
        }
        zqJsonValue_C* root = m_pRoot;
        // From here on the tree belongs to the caller; left set, the pointer would make the
        // destructor delete it.
        m_pRoot = nullptr;
        m_build.finish(root);
        return root;
    }

private:
    [[noreturn]] static void giveUp() { throw GiveUp_S(); }

    void skipWhite()
    {
        // Only the four blanks of the JSON standard. Any other one, such as a vertical tab, is met
        // as an unexpected character and leads to giving up.
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    void expectWord(const char* word)
    {
        // What follows the word is not checked here: for truex the caller finds the x where a
        // comma, a closing bracket or the end should be, and gives up.
        for (const char* w = word; *w; ++w, ++m_p)
            if (m_p >= m_end || *m_p != static_cast<unsigned char>(*w))
                giveUp();
    }

    static int hex(unsigned char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // At the opening quote: the text into m_text, the position after the closing quote.
    void readText()
    {
        ++m_p;
        m_text.clear();
        for (;;)
        {
            const unsigned char* run = m_p;
            // Printable ASCII is the same value as byte and as wide character, so a run is widened
            // unit by unit straight into the resized text.
            while (m_p < m_end && *m_p >= 0x20 && *m_p < 0x80 && *m_p != '"' && *m_p != '\\')
                ++m_p;
            if (m_p != run)
            {
                const size_t had = m_text.size();
                m_text.resize(had + static_cast<size_t>(m_p - run));
                wchar_t* out = m_text.data() + had;
                for (const unsigned char* q = run; q < m_p; ++q)
                    *out++ = static_cast<wchar_t>(*q);
            }
            if (m_p >= m_end)
                giveUp();
            const unsigned char c = *m_p;
            if (c == '"')
            {
                ++m_p;
                return;
            }
            if (c == '\\')
            {
                if (m_end - m_p < 2)
                    giveUp();
                wchar_t decoded;
                switch (m_p[1])
                {
                case '"':
                    decoded = L'"';
                    break;
                case '\\':
                    decoded = L'\\';
                    break;
                case '/':
                    decoded = L'/';
                    break;
                case 'b':
                    decoded = 8;
                    break;
                case 'f':
                    decoded = 12;
                    break;
                case 'n':
                    decoded = 10;
                    break;
                case 'r':
                    decoded = 13;
                    break;
                case 't':
                    decoded = 9;
                    break;
                case 'u': {
                    // Backslash, u and four digits have to be there before they are looked at.
                    if (m_end - m_p < 6)
                        giveUp();
                    int code = 0;
                    for (int i = 2; i < 6; ++i)
                    {
                        const int h = hex(m_p[i]);
                        if (h < 0)
                            giveUp();
                        code = code * 16 + h;
                    }
                    // A 0 ends the text and surrogates pair up: the full reader's business.
                    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF))
                        giveUp();
                    decoded = static_cast<wchar_t>(code);
                    // Skips the four digits; the backslash and the letter are added below as for
                    // the other escapes.
                    m_p += 4;
                    break;
                }
                default:
                    // Includes \v, whose meaning depends on a setting of the reader, and unknown
                    // escapes, which the full reader keeps as text.
                    giveUp();
                }
                m_p += 2;
                m_text += decoded;
                continue;
            }
            if (c < 0x20)
            {
                // Control characters stand for themselves, but a 0 ends the text.
                if (c == 0)
                    giveUp();
                m_text += static_cast<wchar_t>(c);
                ++m_p;
                continue;
            }
            size_t units;
            // The view begins at the current byte, hence position 0. Using the full reader's
            // decoder makes malformed bytes come out the same way in both parsers.
            const Utf8Source source{m_p, static_cast<size_t>(m_end - m_p)};
            m_text += source.decode(0, units);
            m_p += units;
        }
    }

    // A plain number (-?d+ with an optional .d+ and exponent) read in one pass: an integer of up
    // to 18 digits exactly, a decimal whose digits fit a double's mantissa and whose power of ten
    // is exact with one rounding, so the same double as from_chars. False for anything else.
    bool readPlainNumber(zqJsonValue_C* value)
    {
        // 1e22 is the largest power of ten a double holds exactly.
        static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        // Works on a copy of the position. m_p moves only on success, so after false readNumber
        // starts again at the same character.
        const unsigned char* q = m_p;
        const bool negative = *q == '-';
        if (negative)
            ++q;
        uint64_t m = 0;
        const unsigned char* const intStart = q;
        // m may wrap on a long run of digits. That does no harm, because the digit counts are
        // checked before m is used.
        for (; q < m_end && *q >= '0' && *q <= '9'; ++q)
            m = m * 10 + static_cast<uint64_t>(*q - '0');
        const ptrdiff_t intDigits = q - intStart;
        if (intDigits == 0)
            return false;
        bool floating = false;
        ptrdiff_t fracDigits = 0;
        int exponent = 0;
        if (q < m_end && *q == '.')
        {
            floating = true;
            const unsigned char* const fracStart = ++q;
            for (; q < m_end && *q >= '0' && *q <= '9'; ++q)
                m = m * 10 + static_cast<uint64_t>(*q - '0');
            fracDigits = q - fracStart;
            if (fracDigits == 0)
                return false;
        }
        if (q < m_end && (*q == 'e' || *q == 'E'))
        {
            floating = true;
            ++q;
            bool expNegative = false;
            if (q < m_end && (*q == '+' || *q == '-'))
                expNegative = *q++ == '-';
            const unsigned char* const expStart = q;
            // Stops collecting after at most four digits, which keeps the int from overflowing. In
            // 1e12345 the remaining 5 is then seen as a further number character and the function
            // returns false.
            for (; q < m_end && *q >= '0' && *q <= '9' && exponent < 1000; ++q)
                exponent = exponent * 10 + (*q - '0');
            if (q == expStart)
                return false;
            if (expNegative)
                exponent = -exponent;
        }
        // More number characters or a backslash: the general reading below decides.
        if (q < m_end && (isNumberUnit(*q) || *q == '\\'))
            return false;
        if (!floating)
        {
            // 18 digits stay below 10^18 and so fit an int64 with either sign.
            if (intDigits > 18)
                return false;
            value->setInt64(negative ? -static_cast<int64_t>(m) : static_cast<int64_t>(m));
            m_p = q;
            return true;
        }
        const ptrdiff_t scale = exponent - fracDigits;
        // Up to 15 digits are exact in a double, as are the powers, so the one division or
        // multiplication is the only rounding. For 12.5e3, m is 125 and scale 3 - 1 = 2, giving
        // 125 * 100 = 12500.
        if (intDigits + fracDigits > 15 || scale < -22 || scale > 22)
            return false;
        double d = static_cast<double>(m);
        d = scale < 0 ? d / kPow10[-scale] : d * kPow10[scale];
        // The sign is applied to the double rather than to m, so -0.0 keeps its sign.
        value->setDouble(negative ? -d : d);
        m_p = q;
        return true;
    }

    void readNumber(zqJsonValue_C* value)
    {
        if (readPlainNumber(value))
            return;
        const unsigned char* start = m_p;
        bool floating = false;
        // Takes the same stretch of characters the full reader would. Decimals with too many
        // digits or too large a scale end up here, as does 1. with no digit after the point.
        while (m_p < m_end && isNumberUnit(*m_p))
        {
            floating = floating || *m_p == '.' || *m_p == 'e' || *m_p == 'E';
            ++m_p;
        }
        // A backslash after a number is read as an escape by the full reader.
        if (m_p < m_end && *m_p == '\\')
            giveUp();
        const char* first = reinterpret_cast<const char*>(start);
        const char* last = reinterpret_cast<const char*>(m_p);
        if (floating)
        {
            double d = 0.0;
            // The full reader has its own handling for values beyond double range, so they are
            // left to it.
            if (std::from_chars(first, last, d).ec == std::errc::result_out_of_range)
                giveUp();
            value->setDouble(d);
        }
        else
        {
            // Digits only, short enough not to overflow: otherwise as the C library reads them.
            int64_t n = 0;
            const char* q = first;
            const bool negative = *q == '-';
            if (negative)
                ++q;
            if (q == last || last - q > 18)
                giveUp();
            for (; q < last; ++q)
            {
                if (*q < '0' || *q > '9')
                    giveUp();
                n = n * 10 + (*q - '0');
            }
            value->setInt64(negative ? -n : n);
        }
    }

    void readValue(zqJsonValue_C* value, int depth)
    {
        skipWhite();
        if (m_p >= m_end)
            giveUp();
        switch (*m_p)
        {
        case '"':
            readText();
            m_build.setString(value, m_text);
            return;
        case 't':
            expectWord("true");
            value->setLiteral(jsonTrue);
            return;
        case 'f':
            expectWord("false");
            value->setLiteral(jsonFalse);
            return;
        case 'n':
            expectWord("null");
            value->setLiteral(jsonNull);
            return;
        case '[':
            // The full reader is the one to record errTooDeep and keep the part read so far.
            if (depth >= zqJsonReader_C::kMaxDepth)
                giveUp();
            readArray(value, depth + 1);
            return;
        case '{':
            if (depth >= zqJsonReader_C::kMaxDepth)
                giveUp();
            readObject(value, depth + 1);
            return;
        default:
            if (*m_p == '-' || (*m_p >= '0' && *m_p <= '9'))
            {
                readNumber(value);
                return;
            }
            giveUp();
        }
    }

    void readArray(zqJsonValue_C* value, int depth)
    {
        ++m_p;
        const size_t base = m_elements.size();
        for (;;)
        {
            zqJsonValue_C* element = m_build.newValue();
            // Pushed before it is read, so the destructor finds it if reading gives up. An empty
            // array or a comma before the closing bracket gives up in readValue, which finds no
            // value there.
            m_elements.push_back(element);
            readValue(element, depth);
            skipWhite();
            if (m_p >= m_end)
                giveUp();
            if (*m_p == ',')
            {
                ++m_p;
                continue;
            }
            if (*m_p != ']')
                giveUp();
            ++m_p;
            break;
        }
        m_build.setArray(value, m_elements.data() + base, m_elements.size() - base);
        m_elements.resize(base);
    }

    // A member name. Plain ASCII names come from a small cache keyed by their bytes, so the
    // names repeated in every object of a list are made once and compare by address.
    zqJsonKey readName()
    {
        const unsigned char* const start = m_p + 1;
        const unsigned char* q = start;
        uint32_t hash = 2166136261u;
        while (q < m_end && *q >= 0x20 && *q < 0x80 && *q != '"' && *q != '\\')
        {
            hash = (hash ^ *q) * 16777619u;
            ++q;
        }
        // Only a name that reaches its closing quote in plain characters is cached. One with an
        // escape, a control character or a non-ASCII byte falls through to readText, for which m_p
        // still stands at the opening quote.
        if (q < m_end && *q == '"')
        {
            const size_t length = static_cast<size_t>(q - start);
            // The hash only picks one of 256 slots; the byte comparison decides. A different name
            // in the slot is simply replaced, which costs another copy should the old one come
            // again.
            Name_S& slot = m_names[(hash ^ (hash >> 15)) % kNames];
            m_p = q + 1;
            if (slot.source && slot.length == length && std::memcmp(slot.source, start, length) == 0)
                return slot.key;
            m_text.resize(length);
            for (size_t i = 0; i < length; ++i)
                m_text[i] = static_cast<wchar_t>(start[i]);
            slot.key = m_build.copyKey(m_text);
            // The slot keeps a pointer into the input, so the text has to stay in place for as
            // long as the parser is used.
            slot.source = start;
            slot.length = length;
            return slot.key;
        }
        readText();
        return m_build.copyKey(m_text);
    }

    // The members from `base` on put in key order. Objects of one list usually bring the same
    // names in the same order: that order is worked out once and remembered by the names'
    // addresses. Duplicate names meet once sorted; the full reader reports them.
    void sortMembers(size_t base)
    {
        zqJsonMember_S* members = m_members.data() + base;
        const size_t count = m_members.size() - base;
        if (count < 2)
            return;
        // Built from the count and the name addresses in text order, and used only to pick a slot;
        // the comparison below decides whether the remembered order applies.
        uint64_t hash = count;
        for (size_t i = 0; i < count; ++i)
            hash = (hash ^ reinterpret_cast<uintptr_t>(members[i].first.data())) * 0x9E3779B97F4A7C15ull;
        Shape_S& shape = m_shapes[(hash >> 40) % kShapes];
        bool known = shape.names.size() == count;
        for (size_t i = 0; known && i < count; ++i)
            known = shape.names[i] == members[i].first.data();
        if (!known)
        {
            shape.names.resize(count);
            // order[i] is the place in the text of the member that comes i-th by key: b, a, c
            // gives 1, 0, 2.
            shape.order.resize(count);
            for (size_t i = 0; i < count; ++i)
            {
                shape.names[i] = members[i].first.data();
                shape.order[i] = static_cast<uint32_t>(i);
            }
            std::sort(shape.order.begin(), shape.order.end(), [members](uint32_t a, uint32_t b) {
                return jsonKeyLess()(members[a].first, members[b].first);
            });
            // Needed only for a new order: a remembered one has the same names, which passed this
            // check when it was stored.
            for (size_t i = 1; i < count; ++i)
                if (std::wstring_view(members[shape.order[i - 1]].first) ==
                    std::wstring_view(members[shape.order[i]].first))
                {
                    // An order with duplicates must not be found again as a known one.
                    shape.names.clear();
                    giveUp();
                }
        }
        // Rearranged through a scratch vector, since writing into members directly would overwrite
        // entries still to be copied. The vector is a field so that its memory is reused.
        m_sorted.resize(count);
        for (size_t i = 0; i < count; ++i)
            m_sorted[i] = members[shape.order[i]];
        std::copy(m_sorted.begin(), m_sorted.end(), members);
    }

    void readObject(zqJsonValue_C* value, int depth)
    {
        ++m_p;
        const size_t base = m_members.size();
        skipWhite();
        if (m_p < m_end && *m_p == '}')
            ++m_p;
        else
        {
            for (;;)
            {
                skipWhite();
                // A comma directly before the closing brace gives up here, although the full
                // reader accepts it.
                if (m_p >= m_end || *m_p != '"')
                    giveUp();
                const zqJsonKey key = readName();
                skipWhite();
                if (m_p >= m_end || *m_p != ':')
                    giveUp();
                ++m_p;
                zqJsonValue_C* member = m_build.newValue();
                // On the stack before its value is read, so that giving up midway does not lose
                // it.
                m_members.push_back({key, member});
                readValue(member, depth);
                skipWhite();
                if (m_p >= m_end)
                    giveUp();
                if (*m_p == ',')
                {
                    ++m_p;
                    continue;
                }
                if (*m_p != '}')
                    giveUp();
                ++m_p;
                break;
            }
            // Must come before setObject, which is told by its last argument that the members are
            // in key order. The full reader leaves that argument out and passes them in text
            // order. Nested objects have already taken their members off the stack, so everything
            // from base on belongs to this object.
            sortMembers(base);
        }
        m_build.setObject(value, m_members.data() + base, m_members.size() - base, true);
        m_members.resize(base);
    }

    struct Name_S
    {
        // Null marks a slot not yet used.
        const unsigned char* source = nullptr;
        size_t length = 0;
        zqJsonKey key;
    };
    struct Shape_S
    {
        std::vector<const wchar_t*> names;
        std::vector<uint32_t> order;
    };
    static constexpr size_t kNames = 256;
    static constexpr size_t kShapes = 16;

    const unsigned char* m_p;
    const unsigned char* const m_end;
    zqJsonTreeBuilder_C m_build;
    zqJsonValue_C* m_pRoot = nullptr;
    std::wstring m_text;
    std::vector<zqJsonValue_C*> m_elements;
    std::vector<zqJsonMember_S> m_members;
    std::vector<zqJsonMember_S> m_sorted;
    std::vector<Name_S> m_names = std::vector<Name_S>(kNames);
    std::vector<Shape_S> m_shapes = std::vector<Shape_S>(kShapes);
};
} // namespace

zqJsonValue_C* zqJsonReader_C::parseText(const wchar_t* text, size_t length)
{
    // A null text is read as an empty one: the parser meets the end mark at once, records
    // errNoValue and returns a root without a value.
    zqJsonParser_C<WideSource> parser(*this, WideSource{text, text ? length : 0});
    return parser.run();
}

zqJsonValue_C* zqJsonReader_C::parseTextA(const char* text, size_t length)
{
    if (text)
    {
        // Lives only in this block, so when it gives up, its partial tree is gone before the full
        // reader begins.
        zqJsonFastParser_C fast(reinterpret_cast<const unsigned char*>(text), length);
        if (zqJsonValue_C* value = fast.run())
            return value;
    }
    zqJsonParser_C<Utf8Source> parser(
        *this, Utf8Source{reinterpret_cast<const unsigned char*>(text), text ? length : 0});
    return parser.run();
}

zqJsonValue_C* zqJsonReader_C::parseStringA(const char* text)
{
    // The length runs up to the first 0 byte.
    return parseTextA(text, text ? std::char_traits<char>::length(text) : 0);
}

zqJsonValue_C* zqJsonReader_C::parseStream(std::istream& in)
{
    // The whole stream is read first, because the parsers need the text in memory: the full one
    // steps back in it, and after a failed fast attempt it is read a second time.
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return parseTextA(text.data(), text.size());
}

zqJsonValue_C* zqJsonReader_C::parseWStream(std::wistream& in)
{
    const std::wstring text{std::istreambuf_iterator<wchar_t>(in), std::istreambuf_iterator<wchar_t>()};
    return parseText(text.data(), text.size());
}
