#pragma once
// The command object of the user profile. Its table's handlers do no work; the body the
// program uses, addNewUser, is called directly by the device rename and the track package
// import.

#include "cmdObj.h"

#include "Platform/mfc/CString.h"

class CSportUser;

class CProfileCmdObj : public cmdObj_V
{
public:
    static CProfileCmdObj* getInstance();
    void registerCommands() override;

    // Creates and activates the user with the device name and tells every view (300 {0, user}).
    CmdResult* addNewUser(const CString& deviceName, const CString& userName);
    CmdResult* removeUser(const CString& userName);
    CmdResult* updateUserData(const CString& userName, const CString& newName, bool male, int birth1,
                              int birth2, int birth3, double height, double weight);

    // The user the last addNewUser made; null when it made none.
    CSportUser* m_pLastUser = nullptr;

private:
    CProfileCmdObj() = default;
    static CmdResult* profileAddNewUser(zqJsonValue_C* args);
    static CmdResult* profileRemoveUser(zqJsonValue_C* args);
    static CmdResult* profileUpdateUserData(zqJsonValue_C* args);
    static bool s_bRegistered;
};
