#pragma once
// The web token in the desktop keyring (the Secret Service, through libsecret): there it is
// encrypted under the user's login. One entry, the current user's.

#include "TokenVault.h"

#include <memory>
#include <vector>

class CTokenKeyring : public tokenVault_V
{
public:
    // Whether a Secret Service answers on the session bus and its default keyring can be used
    // now. No bus at all is "no" at once, without trying to start one.
    static bool available();

    bool save(int uid, const std::wstring& token) override;
    std::wstring load(int uid) override;
};

// One store the token is kept in and the others it may have been left in by earlier runs: a
// save (an empty token too) erases it from those.
class CTokenStores : public tokenVault_V
{
public:
    CTokenStores(std::unique_ptr<tokenVault_V> primary, std::vector<std::unique_ptr<tokenVault_V>> others);
    bool save(int uid, const std::wstring& token) override;
    std::wstring load(int uid) override;

private:
    std::unique_ptr<tokenVault_V> m_pPrimary;
    std::vector<std::unique_ptr<tokenVault_V>> m_others;
};

// The keyring when a Secret Service answers at start (any token file an earlier run without
// one wrote is erased on the next save), else the owner-only file.
std::unique_ptr<tokenVault_V> makeTokenVault();
