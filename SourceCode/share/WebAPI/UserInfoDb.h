#pragma once
// The web-service user of this PC: table UserInfo of local_env.db, one row per user id, the row
// saved last being the current user. The access token is not kept in the table (its column is
// written empty) but in a token vault; the record carries it in memory as before. Calls may come
// from any thread: each holds the store's lock from start to end.

#include "StoreFile.h"
#include "TokenVault.h"

#include "Platform/mfc/CString.h"

#include <memory>
#include <mutex>
#include <optional>

struct UserInfo_S
{
    int uid = 0;
    int gender = 0;
    CString token;
    CString email;
    CString name;
    CString country;
    CString language;
};

class CUserInfoDb
{
public:
    static CUserInfoDb* getInstance();
    // A store over another database file and token vault (tests; a second run of the program).
    CUserInfoDb(const CString& dbPath, std::unique_ptr<tokenVault_V> vault);

    // The current user: read from the table by the first call of the run, then the cached
    // record every save updates. The default record when there is none.
    void getLastUser(UserInfo_S* out);
    // Makes the user current (also when the write fails: this run sees it, the next does not).
    void saveUser(UserInfo_S user);

private:
    CUserInfoDb();
    void loadLocked();

    std::mutex m_mutex;
    CStoreFile m_file;
    std::unique_ptr<tokenVault_V> m_pVault;
    std::optional<UserInfo_S> m_user;
};
