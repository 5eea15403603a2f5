#pragma once
// Base of the command objects: singletons that each own one static table of named commands
// and hand it to the command journal once per process. The table handlers run only when a
// command is dispatched by name; the same bodies are called directly by the windows.
//
// Every command body keeps its outcome in a function-local static CmdResult: code 0 nothing
// done, 1 success, 2 failure, with the value {"return": "true"} or {"return": "false"} (JSON
// strings, not literals). beginCmd and endCmd are the steps every body shares.

#include "CmdResult.h"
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

protected:
    // Registers the table with getCmdRegistry unless `registered` (the class-wide flag) is
    // already set, and sets it. Refused names leave the rest of the table registered.
    static void registerTableOnce(bool& registered, int count, const CmdTableEntry_S* table);
};
