/*
 * Adds, removes and edits user profiles and tells the rest of the program about each change. The
 * direct methods look the user up or create it through CSportProjMgr, change it, broadcast
 * NOTIFY_USER_CHANGED and answer with a CmdResult. The handlers in the command table just hand
 * back their own result object. Results are function-level statics, so a returned pointer stays
 * valid but its contents are replaced by the next call of the same method.
 */
#include "ProfileCmdObj.h"

#include "SportProjMgr.h"
#include "SportUser.h"

#include "CmdRegistry.h"
#include "hxlNotifyRegistry.h"
#include "hxlPOI.h"
#include "utList.h"

namespace
{
// The first user named exactly so, among those whose names contain it.
CSportUser* userNamed(const CString& name)
{
    // The query also returns names that merely contain the text, so a search for "Ann" can list
    // "Anna" first; the equality test below picks the exact one.
    utList_C list;
    CSportProjMgr::getInstance()->queryUsers(name.GetString(), list);
    for (utListNode_S* pos = list.headPosition(); pos;)
    {
        auto* user = static_cast<CSportUser*>(list.getNext(pos));
        if (user->getName() == name)
            return user;
    }
    return nullptr;
}

void notifyUser(int kind, CSportUser* user)
{
    // The record lives on this stack frame, so a subscriber may read it during the broadcast but
    // must not keep its address.
    SportUserNotify_S record{kind, user};
    getAppNotifyRegistry().broadcast(-1, NOTIFY_USER_CHANGED, &record);
}
} // namespace

bool CProfileCmdObj::s_bRegistered = false;

CProfileCmdObj* CProfileCmdObj::getInstance()
{
    static CProfileCmdObj instance;
    return &instance;
}

void CProfileCmdObj::registerCommands()
{
    static const CmdTableEntry_S table[] = {
        {L"profileAddNewUser", profileAddNewUser},
        {L"profileRemoveUser", profileRemoveUser},
        {L"profileUpdateUserData", profileUpdateUserData},
    };
    // The 3 matches the rows of the table above; change both together.
    registerTableOnce(s_bRegistered, 3, table);
}

CmdResult* CProfileCmdObj::profileAddNewUser(zqJsonValue_C*)
{
    static CmdResult result;
    return &result;
}

CmdResult* CProfileCmdObj::profileRemoveUser(zqJsonValue_C*)
{
    static CmdResult result;
    return &result;
}

CmdResult* CProfileCmdObj::profileUpdateUserData(zqJsonValue_C*)
{
    static CmdResult result;
    return &result;
}

CmdResult* CProfileCmdObj::addNewUser(const CString& deviceName, const CString& userName)
{
    static CmdResult result;
    // Neither name is journalled.
    beginCmd(result, L"profileAddNewUser", zqJsonValue_C());
    // The member is overwritten even when creation fails, so a failed call leaves it null and not
    // pointing at the user of an earlier call.
    m_pLastUser = CSportProjMgr::getInstance()->createUser(userName, true);
    if (!m_pLastUser)
        return endCmd(result, false);
    // The device name is set before the broadcast, so subscribers find it already in place.
    m_pLastUser->setDeviceName(deviceName.GetString());
    notifyUser(0, m_pLastUser);
    return endCmd(result, true);
}

CmdResult* CProfileCmdObj::removeUser(const CString& userName)
{
    static CmdResult result;
    result.code = 0;
    result.value.clear();
    CSportUser* user = userNamed(userName);
    if (!user)
    {
        // An unknown name still sets code 1; the failure shows in the "return" member, which holds
        // false.
        result.value.setObject();
        result.value.addMember(L"return", jsonNew(L"false"));
        result.code = 1;
        return &result;
    }
    CSportProjMgr::getInstance()->removeUser(user);
    // The broadcast follows the removal and carries null, so no subscriber is handed the removed
    // user.
    notifyUser(1, nullptr);
    result.value.setObject();
    result.value.addMember(L"return", jsonNew(L"true"));
    result.code = 1;
    return &result;
}

CmdResult* CProfileCmdObj::updateUserData(const CString& userName, const CString& newName, bool male,
                                          int birth1, int birth2, int birth3, double height, double weight)
{
    static CmdResult result;
    result.code = 0;
    result.value.clear();
    result.value.setObject();
    CSportUser* user = userNamed(userName);
    if (!user)
    {
        result.value.addMember(L"return", jsonNew(L"false"));
        result.code = 1;
        return &result;
    }
    // The name is stored on the user's point of interest, so a user without one keeps the old name
    // while the other properties are still updated.
    if (newName != userName && user->getPOI())
        user->getPOI()->setName(newName.GetString(), true);
    // The stored flag is the inverse of the parameter: male is kept as false.
    user->setGender(!male);
    user->setHeight(height);
    user->setWeight(weight);
    user->setBirth(birth1, birth2, birth3);
    notifyUser(2, user);
    result.value.addMember(L"return", jsonNew(L"true"));
    result.code = 1;
    return &result;
}
