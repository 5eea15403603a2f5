#include "DateInLanguage.h"

#include <unicode/udat.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <ctime>
#include <memory>
#include <string>

namespace
{
constexpr int32_t kTextCapacity = 128;

struct FormatCloser
{
    void operator()(UDateFormat* format) const { udat_close(format); }
};
using Format_P = std::unique_ptr<UDateFormat, FormatCloser>;

enum class Use_E
{
    kWrite,
    kRead,
};

// The language's short date with its fields in digits. Written: the year in four digits, months
// and days in two (a picker shows fixed fields). Read: each field in as many digits as typed, a
// two-digit year in the century around today. Quoted text and other fields as the language has
// them.
std::u16string digitPicture(const UChar* pattern, int32_t length, Use_E use)
{
    const bool write = use == Use_E::kWrite;
    std::u16string out;
    bool quoted = false;
    for (int32_t i = 0; i < length;)
    {
        const UChar c = pattern[i];
        if (c == u'\'')
        {
            quoted = !quoted;
            out += c;
            ++i;
            continue;
        }
        int32_t run = 1;
        while (!quoted && i + run < length && pattern[i + run] == c)
            ++run;
        if (!quoted && (c == u'y' || c == u'u'))
            out += write ? u"yyyy" : u"y";
        else if (!quoted && (c == u'M' || c == u'L') && run <= 2)
            out += write ? u"MM" : u"M";
        else if (!quoted && c == u'd' && run <= 2)
            out += write ? u"dd" : u"d";
        else
            out.append(pattern + i, pattern + i + run);
        i += run;
    }
    return out;
}

// The digit picture of the language for the use, over UTC and the Gregorian calendar, strict;
// null when ICU knows no locale for the language's Windows id.
Format_P openDigitFormat(WORD language, Use_E use)
{
    char locale[ULOC_FULLNAME_CAPACITY] = "";
    UErrorCode status = U_ZERO_ERROR;
    uloc_getLocaleForLCID(language, locale, sizeof locale, &status);
    if (U_FAILURE(status) || !*locale)
        return nullptr;
    const std::string gregorian = std::string(locale) + "@calendar=gregorian";
    static const UChar kUtc[] = {u'U', u'T', u'C', 0};
    Format_P format(udat_open(UDAT_NONE, UDAT_SHORT, gregorian.c_str(), kUtc, -1, nullptr, 0, &status));
    if (U_FAILURE(status) || !format)
        return nullptr;
    UChar pattern[kTextCapacity];
    const int32_t length = udat_toPattern(format.get(), false, pattern, kTextCapacity, &status);
    if (U_FAILURE(status) || length <= 0 || length >= kTextCapacity)
        return nullptr;
    const std::u16string picture = digitPicture(pattern, length, use);
    udat_applyPattern(format.get(), false, picture.c_str(), static_cast<int32_t>(picture.size()));
    udat_setLenient(format.get(), false);
    return format;
}

// Noon UTC of the date, so no zone moves it to another day; false for no calendar date.
bool noonOf(int year, int month, int day, std::time_t& out)
{
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    std::tm noon{};
    noon.tm_year = year - 1900;
    noon.tm_mon = month - 1;
    noon.tm_mday = day;
    noon.tm_hour = 12;
    out = timegm(&noon);
    std::tm back{};
    return gmtime_r(&out, &back) && back.tm_mday == day && back.tm_mon == month - 1;
}
} // namespace

CString dateInLanguage(int year, int month, int day, WORD language)
{
    std::time_t noon = 0;
    if (!noonOf(year, month, day, noon))
        return CString();
    const Format_P format = openDigitFormat(language, Use_E::kWrite);
    if (!format)
        return CString();
    UErrorCode status = U_ZERO_ERROR;
    UChar text[kTextCapacity];
    const int32_t length =
        udat_format(format.get(), static_cast<UDate>(noon) * 1000.0, text, kTextCapacity, nullptr, &status);
    wchar_t wide[kTextCapacity];
    int32_t wideLength = 0;
    if (U_SUCCESS(status) && length > 0 && length < kTextCapacity)
        u_strToWCS(wide, kTextCapacity, &wideLength, text, length, &status);
    if (U_FAILURE(status) || wideLength <= 0 || wideLength >= kTextCapacity)
        return CString();
    return CString(std::wstring(wide, static_cast<size_t>(wideLength)));
}

bool parseDateInLanguage(const CString& text, WORD language, int& year, int& month, int& day)
{
    const std::wstring& wide = text.str();
    if (wide.empty() || wide.size() >= static_cast<size_t>(kTextCapacity))
        return false;
    const Format_P format = openDigitFormat(language, Use_E::kRead);
    if (!format)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    UChar utf16[kTextCapacity * 2];
    int32_t length = 0;
    u_strFromWCS(utf16, kTextCapacity * 2, &length, wide.c_str(), static_cast<int32_t>(wide.size()), &status);
    if (U_FAILURE(status))
        return false;
    int32_t position = 0;
    const UDate when = udat_parse(format.get(), utf16, length, &position, &status);
    // The whole text is the date: nothing of it left over.
    if (U_FAILURE(status) || position != length)
        return false;
    const std::time_t seconds = static_cast<std::time_t>(when / 1000.0);
    std::tm parts{};
    if (!gmtime_r(&seconds, &parts))
        return false;
    year = parts.tm_year + 1900;
    month = parts.tm_mon + 1;
    day = parts.tm_mday;
    return true;
}
