#pragma once
// The web token in the desktop keyring (the Secret Service, through libsecret): there it is
// encrypted under the user's login. One entry, the current user's.

#include "TokenVault.h"

#include <memory>

class CTokenKeyring : public tokenVault_V
{
public:
    // Whether a Secret Service answers on the session bus and its default keyring can be used
    // now. No bus at all is "no" at once, without trying to start one.
    static bool available();

    bool save(int uid, const std::wstring& token) override;
    std::wstring load(int uid) override;
};

// The keyring when a Secret Service answers at start, else the owner-only file.
std::unique_ptr<tokenVault_V> makeTokenVault();
