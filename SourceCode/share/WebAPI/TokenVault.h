#pragma once
// Where the web user's access token rests between runs. The token renews itself and stands for
// the account, so it never goes into a store or a log: it goes to a file only its owner may
// read, like a private key. One entry, the current user's: saving an empty token erases it.

#include <string>

class tokenVault_V
{
public:
    virtual ~tokenVault_V() = default;
    // Keeps the token of user uid, replacing any earlier entry; an empty token erases it.
    virtual bool save(int uid, const std::wstring& token) = 0;
    // The token kept for uid; empty when none is kept, it belongs to another user, or the entry
    // cannot be trusted.
    virtual std::wstring load(int uid) = 0;
};

// A file "<uid>\n<token>" of mode 0600 owned by the user. A file others may read or write, a
// link or one owned by somebody else is never read: the token it holds may have leaked or been
// planted.
class CTokenFile : public tokenVault_V
{
public:
    // path: empty gives $XDG_DATA_HOME/Lapmira/web_token.
    explicit CTokenFile(std::string path = {});
    bool save(int uid, const std::wstring& token) override;
    std::wstring load(int uid) override;
    const std::string& path() const { return m_strPath; }

private:
    std::string m_strPath;
};
