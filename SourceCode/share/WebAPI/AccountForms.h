#pragma once
// What the account windows decide without a window: the sign-up form's checks and its country
// list, where the account picture lies and how it is scaled, and the password page's address.

#include "Platform/mfc/CString.h"

#include <string>
#include <vector>

class zqJsonValue_C;

// One entry of the sign-up's nationality list: the code sent and the name shown.
struct CountryItem_S
{
    CString code;
    CString name;
};

// The country list's "data" object read by its keys "1", "2", ... up to its member count, so
// the list follows the numbers, not the text order of the keys. A missing key, or a value that
// is not text, gives empty texts. `languageKey` ("EN", "DE", "JA", "ZH_TW") picks the name.
std::vector<CountryItem_S> countryItems(const zqJsonValue_C* data, const CString& languageKey);

// Exactly one at sign, neither first nor last.
bool isValidSignUpEmail(const CString& email);
// 5 to 16 characters, each an ASCII letter or digit.
bool isValidSignUpPassword(const CString& password);
// The sign-up form's first fault, checked in this order: an empty field or no country (1023),
// the e-mail (935), the password (936); 0 when the form may be sent.
int signUpFormError(const CString& email, const CString& password, const CString& name, bool hasCountry);

// The account picture of `uid` in `folder`: "<uid>.png", else ".jpg", else ".jpeg"; empty when
// none exists. Only the file name's extension varies, whatever the folder is called.
std::string findAccountPicture(const std::string& folder, int uid);
// The size a w x h picture is scaled to for a box of W x H: the box's width when it is wider
// than high, its height when higher than wide, the box itself when square. False (nothing to
// draw) for an empty picture or box.
bool accountPictureSize(int boxW, int boxH, int w, int h, int& outW, int& outH);

// The service's password-reset page; empty unless the service address is http or https.
CString passwordResetAddress(const std::wstring& serviceAddress);
