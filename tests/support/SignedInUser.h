#pragma once
// The user the web session tests sign in as, saved over the store's last user.

#include "UserInfoDb.h"

namespace testenv
{
inline void signInTestUser(CUserInfoDb& users)
{
    UserInfo_S user;
    users.getLastUser(&user);
    user.uid = 44;
    user.token = L"tok";
    user.name = L"Ann";
    users.saveUser(user);
}
} // namespace testenv
