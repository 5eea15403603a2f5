/*
 * Holds the decisions of the account windows as free functions that keep no state. The JSON
 * helpers accept null and pass it on, so a lookup through several levels needs no check at each
 * step. The sign-up checks return a number for the caller to act on, and the picture functions
 * find a file and work out its drawn size.
 */
#include "AccountForms.h"

#include "zqJsonValue.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <system_error>

namespace
{
// Compares ranges directly because iswalnum follows the locale and could accept accented letters.
bool isAsciiLetterOrDigit(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

CString textOf(const zqJsonValue_C* value)
{
    if (!value || (value->getType() != jsonString && value->getType() != jsonString2))
        return CString();
    const wchar_t* text = value->getString();
    return CString(text ? text : L"");
}

// Gives null for a null parent, a value that is not an object or an absent key, which textOf then
// turns into an empty text.
const zqJsonValue_C* memberOf(const zqJsonValue_C* parent, const std::wstring& key)
{
    const zqJsonObject* object = parent ? parent->getObject() : nullptr;
    if (!object)
        return nullptr;
    const auto it = object->find(key);
    return it == object->end() ? nullptr : it->second;
}

bool startsWithHttp(const std::wstring& address)
{
    for (const wchar_t* scheme : {L"http://", L"https://"})
    {
        const std::wstring s(scheme);
        // The address must be longer than the scheme, so a bare scheme fails. Only the address
        // side is lowered, as the scheme is already in lower case.
        if (address.size() > s.size() &&
            std::equal(s.begin(), s.end(), address.begin(),
                       [](wchar_t a, wchar_t b) { return a == static_cast<wchar_t>(std::towlower(b)); }))
            return true;
    }
    return false;
}
} // namespace

std::vector<CountryItem_S> countryItems(const zqJsonValue_C* data, const CString& languageKey)
{
    std::vector<CountryItem_S> items;
    const zqJsonObject* object = data ? data->getObject() : nullptr;
    if (!object)
        return items;
    // Keys count from 1, so the bound is inclusive. With the keys 1, 2 and 4 the size is 3: the
    // list gets entries 1 and 2 and an empty third one.
    for (size_t i = 1; i <= object->size(); ++i)
    {
        const zqJsonValue_C* entry = memberOf(data, std::to_wstring(i));
        items.push_back({textOf(memberOf(entry, L"code")), textOf(memberOf(entry, languageKey.str()))});
    }
    return items;
}

bool isValidSignUpEmail(const CString& email)
{
    const std::wstring& text = email.str();
    const size_t at = text.find(L'@');
    // The second search starts behind the first at sign: a@b passes, while a@, @b and a@b@c fail.
    return at != std::wstring::npos && text.find(L'@', at + 1) == std::wstring::npos && at != 0 &&
           at + 1 != text.size();
}

bool isValidSignUpPassword(const CString& password)
{
    const std::wstring& text = password.str();
    if (text.size() < 5 || text.size() > 16)
        return false;
    for (wchar_t c : text)
        if (!isAsciiLetterOrDigit(c))
            return false;
    return true;
}

int signUpFormError(const CString& email, const CString& password, const CString& name, bool hasCountry)
{
    if (email.IsEmpty() || password.IsEmpty() || name.IsEmpty() || !hasCountry)
        return 1023;
    if (!isValidSignUpEmail(email))
        return 935;
    if (!isValidSignUpPassword(password))
        return 936;
    return 0;
}

std::string findAccountPicture(const std::string& folder, int uid)
{
    for (const char* extension : {".png", ".jpg", ".jpeg"})
    {
        const std::string path = folder + "/" + std::to_string(uid) + extension;
        // The error_code form does not throw, so a missing folder just counts as no file and the
        // next extension is tried.
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error))
            return path;
    }
    return std::string();
}

bool accountPictureSize(int boxW, int boxH, int w, int h, int& outW, int& outH)
{
    if (boxW <= 0 || boxH <= 0 || w <= 0 || h <= 0)
        return false;
    if (boxW > boxH)
    {
        outW = boxW;
        // Multiplied before dividing to keep precision, and in long long so the product cannot
        // overflow int. A 400 x 100 picture in a 200 x 150 box becomes 200 x 50.
        outH = static_cast<int>(static_cast<long long>(h) * boxW / w);
    }
    else if (boxW < boxH)
    {
        outW = static_cast<int>(static_cast<long long>(w) * boxH / h);
        outH = boxH;
    }
    else
    {
        outW = boxW;
        outH = boxH;
    }
    // A very flat picture can round to nothing: 1000 x 5 in a 100 x 50 box gives a height of 500 /
    // 1000 = 0, hence false.
    return outW > 0 && outH > 0;
}

CString passwordResetAddress(const std::wstring& serviceAddress)
{
    if (!startsWithHttp(serviceAddress))
        return CString();
    std::wstring base = serviceAddress;
    // Trailing slashes go because the path added below starts with its own.
    while (!base.empty() && base.back() == L'/')
        base.pop_back();
    return CString(base + L"/v2/d/dashboard/forgetPW.php");
}
