/*
 * Provides the steps that command bodies share and the registration of command tables. A body
 * calls beginCmd, does its work and ends with endCmd, which fills the result and hands it to the
 * journal; failureOf reads the error text back. A table is registered either once under a flag or
 * for the life of its owner.
 */
#include "cmdObj.h"

#include "CmdRegistry.h"

void cmdObj_V::beginCmd(CmdResult& result, const wchar_t* name, const zqJsonValue_C& args)
{
    result.code = 0;
    result.value.clear();
    getCmdRegistry()->logCall(name, args);
}

CmdResult* cmdObj_V::endCmd(CmdResult& result, bool ok)
{
    return endCmd(result, ok, CString());
}

CmdResult* cmdObj_V::endCmd(CmdResult& result, bool ok, const CString& failure)
{
    result.value.setObject();
    result.value.addMember(L"return", jsonNew(ok ? L"true" : L"false"));
    if (!ok && !failure.IsEmpty())
        result.value.addMember(L"error", jsonNew(failure.GetString()));
    result.code = ok ? 1 : 2;
    getCmdRegistry()->setResult(result.code, result.value);
    return &result;
}

CString cmdObj_V::failureOf(const CmdResult& result)
{
    const zqJsonObject* members = result.value.getObject();
    if (!members)
        return CString();
    const auto found = members->find(L"error");
    return found != members->end() && found->second && found->second->getString()
               ? CString(found->second->getString())
               : CString();
}

void cmdObj_V::registerTableOnce(bool& registered, int count, const CmdTableEntry_S* table)
{
    if (registered)
        return;
    getCmdRegistry()->registerCommands(count, table);
    registered = true;
}

cmdOwnTable_C::~cmdOwnTable_C()
{
    if (m_pOwner)
        getCmdRegistry()->forgetCommands(m_nCount, m_pTable, m_pOwner);
}

void cmdOwnTable_C::bind(void* owner)
{
    // The first owner stays. The owner must not be null, since null means unbound and the
    // destructor would then leave the commands registered.
    if (m_pOwner)
        return;
    m_pOwner = owner;
    getCmdRegistry()->registerCommands(m_nCount, m_pTable, owner);
}
