// The web token file read at start: the store's last user takes the token the file keeps for its
// id. The first byte sets the file's rights and whether the vault's path is a link to it; the
// rest is the file. A token read from a file others may read or write, or through a link, or
// kept for another user, fails the run, and so does one that does not come back the same once
// saved again.
#include "FuzzSupport.h"

#include "TokenVault.h"
#include "UserInfoDb.h"

#include "Platform/Utf.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

namespace
{
constexpr int kUid = 4711;

// A vault that keeps nothing: the store's row is written without touching the token file.
class CNoVault : public tokenVault_V
{
public:
    bool save(int, const std::wstring&) override { return true; }
    std::wstring load(int) override { return {}; }
};

const CString& storePath()
{
    static const CString path = [] {
        const CString db(fuzz::wide(fuzz::scratch() + "/local_env.db"));
        UserInfo_S user;
        user.uid = kUid;
        user.name = L"Racer";
        CUserInfoDb(db, std::make_unique<CNoVault>()).saveUser(user);
        return db;
    }();
    return path;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::forbidPrograms();
    const CString& db = storePath();
    fuzz::Input in(data, size);
    const uint8_t pick = in.byte();
    const mode_t mode = (pick & 1) ? 0600 : (0600 | ((pick >> 1) & 077));
    const bool viaLink = (pick & 0x80) != 0;
    const std::string file = fuzz::writeInput("web_token", in.rest(), in.restSize());
    if (::chmod(file.c_str(), mode) != 0)
        fuzz::fail("cannot set the token file's rights");
    std::string path = file;
    if (viaLink)
    {
        path = fuzz::scratch() + "/web_token.link";
        ::unlink(path.c_str());
        if (::symlink(file.c_str(), path.c_str()) != 0)
            fuzz::fail("cannot link the token file");
    }

    UserInfo_S user;
    CUserInfoDb(db, std::make_unique<CTokenFile>(path)).getLastUser(&user);
    if (user.uid != kUid)
        fuzz::fail("the store's user was not read");
    const std::wstring token = user.token.str();
    if (token.empty())
        return 0;
    if (viaLink || (mode & 077) != 0)
        fuzz::fail("a token read from a file others may reach");
    const std::string head = std::to_string(kUid) + "\n";
    if (in.restSize() < head.size() || std::memcmp(in.rest(), head.data(), head.size()) != 0)
        fuzz::fail("a token read that the file keeps for another user");

    // Saved again, as a sign-in that renews it does, it reads back the same.
    const std::string again = fuzz::scratch() + "/web_token.again";
    CTokenFile saved(again);
    if (!saved.save(kUid, token))
        fuzz::fail("the token read could not be saved again");
    if (saved.load(kUid) != token)
        fuzz::fail("the token saved again reads back changed");
    return 0;
}
