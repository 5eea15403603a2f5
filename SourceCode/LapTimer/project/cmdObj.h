#pragma once
// Base of the command objects: each owns one table of named commands, which a singleton hands
// to the command journal once per process and an object made with its services binds to itself
// while it lives (cmdOwnTable_C). The table handlers run only when a command is dispatched by
// name; the same bodies are called directly by the windows.
//
// Every command body keeps its outcome in a function-local static CmdResult: code 0 nothing
// done, 1 success, 2 failure, with the value {"return": "true"} or {"return": "false"} (JSON
// strings, not literals). beginCmd and endCmd are the steps every body shares.

#include "CmdResult.h"
#include "Platform/mfc/CString.h"
#include "zqCmdJournal.h"

class cmdObj_V
{
public:
    virtual ~cmdObj_V() = default;
    // Hands the class's table to the journal; later calls do nothing.
    virtual void registerCommands() = 0;

    // Code 0 with the value emptied (it keeps its kind), then the call journalled.
    static void beginCmd(CmdResult& result, const wchar_t* name, const zqJsonValue_C& args);
    // The value becomes {"return": "true"/"false"} with code 1 or 2, and the journal keeps a
    // copy as its last result. Returns the result.
    static CmdResult* endCmd(CmdResult& result, bool ok);
    // The same for a failure whose cause the caller can say: the value also holds it under
    // "error" (the user's words, which file and why), when there is one.
    static CmdResult* endCmd(CmdResult& result, bool ok, const CString& failure);
    // A result's "error"; empty when it has none.
    static CString failureOf(const CmdResult& result);

protected:
    // Registers the table with getCmdRegistry unless `registered` (the class-wide flag) is
    // already set, and sets it. Refused names leave the rest of the table registered.
    static void registerTableOnce(bool& registered, int count, const CmdTableEntry_S* table);
};

// An object's own table of commands in the journal, a member of the object: bound to the object
// by the first bind, and taken back when the object (and with it this member) goes; a name
// another object registered stays that one's.
class cmdOwnTable_C
{
public:
    template <int N> explicit cmdOwnTable_C(const CmdMethodEntry_S (&table)[N]) : m_nCount(N), m_pTable(table)
    {}
    ~cmdOwnTable_C();
    cmdOwnTable_C(const cmdOwnTable_C&) = delete;
    cmdOwnTable_C& operator=(const cmdOwnTable_C&) = delete;

    // Later calls do nothing.
    void bind(void* owner);

private:
    int m_nCount;
    const CmdMethodEntry_S* m_pTable;
    void* m_pOwner = nullptr;
};
