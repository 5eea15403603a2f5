/*
 * Wraps one expat parser and turns its C callbacks into calls on the derived object. create makes
 * the parser, lets T connect handlers in onPostCreate and registers the object as user data. parse
 * then feeds bytes, and while it runs expat calls the static trampolines, which convert the text
 * and pass it to T. Parsing, connecting handlers and asking for positions or errors all need a
 * successful create first.
 */
#pragma once
// One expat parser owned by an object of the derived class T, whose handlers receive expat's
// element, end and character-data events. Expat runs in UTF-8 mode; the trampolines hand the
// derived class wide text (wchar_t), so nothing above this layer sees UTF-8.

#include "zqAssert.h"
#include "zqString.h"

#include "Platform/Utf.h"

#include <expat.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

// T must derive from this class and offer onPostCreate, onStartElement, onEndElement and
// onCharacterData. They are reached by static_cast, so nothing here has to be virtual.
template <class T> class zqXml_T
{
public:
    zqXml_T() = default;
    ~zqXml_T() { destroy(); }
    // A copy would hold the same expat parser and free it a second time.
    zqXml_T(const zqXml_T&) = delete;
    zqXml_T& operator=(const zqXml_T&) = delete;

    // Empty or null texts count as none. The encoding overrides the document's declaration.
    bool create(const wchar_t* encoding = nullptr, const wchar_t* namespaceSeparator = nullptr)
    {
        destroy();
        std::string enc;
        if (encoding && *encoding)
            enc = plat::wideToUtf8(encoding);
        // The second element terminates the one-character string. Without a separator expat gets
        // null and does no namespace processing. Only the first character counts: "||" acts like
        // "|".
        XML_Char separator[2] = {0, 0};
        if (namespaceSeparator && *namespaceSeparator)
        {
            // Expat's separator is one code unit; in UTF-8 mode only ASCII fits.
            if (static_cast<unsigned>(*namespaceSeparator) > 0x7F)
                return false;
            separator[0] = static_cast<XML_Char>(*namespaceSeparator);
        }
        m_pParser = XML_ParserCreate_MM(enc.empty() ? nullptr : enc.c_str(), nullptr,
                                        separator[0] ? separator : nullptr);
        if (!m_pParser)
            return false;
        // m_pParser is already set because the enable methods called from this hook need it.
        static_cast<T*>(this)->onPostCreate();
        // Stored as T*, the exact type the trampolines cast back to.
        XML_SetUserData(m_pParser, static_cast<T*>(this));
        return true;
    }

    void destroy()
    {
        if (m_pParser)
        {
            XML_ParserFree(m_pParser);
            // Cleared so that a later destroy, such as the destructor's, finds nothing left to
            // free.
            m_pParser = nullptr;
        }
    }

    // `length` counts characters of `charSize` bytes; a negative length means up to the
    // buffer's terminating zero character.
    bool parse(const void* buffer, int length, bool isFinal, int charSize)
    {
        requireParser(__LINE__);
        if (charSize < 1)
            charSize = 1;
        if (length < 0)
            length = buffer ? terminatedLength(buffer, charSize) : 0;
        // Computed in 64 bits because expat takes an int: 1,200,000,000 characters of 2 bytes make
        // 2,400,000,000, which is refused instead of wrapping round.
        const long long bytes = static_cast<long long>(length) * charSize;
        if (bytes > INT32_MAX)
            return false;
        return XML_Parse(m_pParser, static_cast<const char*>(buffer), static_cast<int>(bytes),
                         isFinal ? 1 : 0) == XML_STATUS_OK;
    }

    void enableStartElementHandler(bool enable)
    {
        requireParser(__LINE__);
        XML_SetStartElementHandler(m_pParser, enable ? startElementHandler : nullptr);
    }
    void enableEndElementHandler(bool enable)
    {
        requireParser(__LINE__);
        XML_SetEndElementHandler(m_pParser, enable ? endElementHandler : nullptr);
    }
    void enableCharacterDataHandler(bool enable)
    {
        requireParser(__LINE__);
        XML_SetCharacterDataHandler(m_pParser, enable ? characterDataHandler : nullptr);
    }

    // Expat counts lines from 1 but columns from 0. After a failed parse both point to the error.
    int getCurrentLineNumber() const
    {
        requireParser(__LINE__);
        return static_cast<int>(XML_GetCurrentLineNumber(m_pParser));
    }
    int getCurrentColumnNumber() const
    {
        requireParser(__LINE__);
        return static_cast<int>(XML_GetCurrentColumnNumber(m_pParser));
    }
    int getErrorCode() const
    {
        requireParser(__LINE__);
        return static_cast<int>(XML_GetErrorCode(m_pParser));
    }
    zqString_C getErrorString() const
    {
        requireParser(__LINE__);
        const XML_LChar* text = XML_ErrorString(XML_GetErrorCode(m_pParser));
        return zqString_C(plat::utf8ToWide(text ? text : "").c_str());
    }

    bool hasParser() const { return m_pParser != nullptr; }

protected:
    XML_Parser m_pParser = nullptr;

private:
    // __LINE__ is expanded in the calling method, so the number passed on tells which call came
    // without a parser.
    void requireParser(int line) const
    {
        if (!m_pParser)
            assertFailed("zqXML", line);
    }

    // Counts characters, not bytes: "ab" in 2-byte characters gives 2, which parse turns into 4
    // bytes.
    static int terminatedLength(const void* buffer, int charSize)
    {
        if (charSize == 1)
            return static_cast<int>(std::strlen(static_cast<const char*>(buffer)));
        if (charSize == 2)
            return static_cast<int>(std::char_traits<char16_t>::length(static_cast<const char16_t*>(buffer)));
        return static_cast<int>(std::wcslen(static_cast<const wchar_t*>(buffer)));
    }

    // Pointers are taken only after all texts are stored, because a growing vector moves its
    // strings and would leave earlier pointers dangling. An element with x="1" yields x, 1, null;
    // one without attributes yields just null. The pointers end with this call, so the handler
    // must copy what it keeps.
    static void XMLCALL startElementHandler(void* userData, const XML_Char* name, const XML_Char** atts)
    {
        std::vector<std::wstring> texts;
        for (const XML_Char** a = atts; a && *a; ++a)
            texts.push_back(plat::utf8ToWide(*a));
        std::vector<const wchar_t*> pairs;
        pairs.reserve(texts.size() + 1);
        for (const std::wstring& t : texts)
            pairs.push_back(t.c_str());
        pairs.push_back(nullptr);
        static_cast<T*>(userData)->onStartElement(plat::utf8ToWide(name).c_str(), pairs.data());
    }

    static void XMLCALL endElementHandler(void* userData, const XML_Char* name)
    {
        static_cast<T*>(userData)->onEndElement(plat::utf8ToWide(name).c_str());
    }

    // Expat's length counts UTF-8 bytes and its text is not terminated. The length passed on
    // counts wide characters, so a two-byte "é" arrives as 1.
    static void XMLCALL characterDataHandler(void* userData, const XML_Char* text, int length)
    {
        const std::wstring wide =
            plat::utf8ToWide(std::string_view(text, length > 0 ? static_cast<size_t>(length) : 0));
        static_cast<T*>(userData)->onCharacterData(wide.c_str(), static_cast<int>(wide.size()));
    }
};
