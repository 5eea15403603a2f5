#pragma once
// Lenient recursive-descent JSON reader: accepts comments, single-quoted and unquoted member
// names and a vertical-tab escape, never stops on an error and never returns null. Each error
// is recorded with its line and column; the caller takes the value as far as it could be read.

#include "zqJsonValue.h"

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

class zqJsonReader_C
{
public:
    enum Error_E
    {
        errBadUnicodeEscape = 0,
        errPastEnd = 1,
        errArrayEnd = 2,
        errUnquotedName = 3,
        errColonExpected = 4,
        errObjectEnd = 5,
        errNoValue = 6,
        errBadLiteral = 7,
        errDuplicateName = 8,
        // Hostile input must not exhaust the stack: reading stops at this depth.
        errTooDeep = 9,
    };
    static constexpr int kMaxDepth = 512;

    struct Error_S
    {
        int32_t line;
        int32_t column;
        int32_t code;
    };

    zqJsonReader_C() = default;
    ~zqJsonReader_C() = default;

    // Each returns a new value owned by the caller, never null.
    zqJsonValue_C* parseText(const wchar_t* text, size_t length);
    zqJsonValue_C* parseTextA(const char* text, size_t length);
    zqJsonValue_C* parseStringA(const char* text);
    // The streams are read to their end and their text parsed.
    zqJsonValue_C* parseStream(std::istream& in);
    zqJsonValue_C* parseWStream(std::wistream& in);

    int errorCount() const { return static_cast<int>(m_errors.size()); }
    const std::vector<Error_S>& errors() const { return m_errors; }
    std::wstring errorText() const;
    static const wchar_t* errorMessage(int code);

    void setAllowUnquotedNames(bool allow) { m_bAllowUnquotedNames = allow; }
    void setNoVerticalTab(bool on) { m_bNoVerticalTab = on; }

private:
    template <class Source> friend class zqJsonParser_C;

    bool m_bAllowUnquotedNames = true;
    bool m_bNoVerticalTab = false;
    std::vector<Error_S> m_errors;
};
