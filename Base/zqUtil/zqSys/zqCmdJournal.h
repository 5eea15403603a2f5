#pragma once
// The program-wide registry of named commands and their call journal. Command families register
// tables of {name, handler} once; every command body writes one line "name(arguments);" to the
// call journal (UTF-16LE with a byte-order mark, each line ending CR CR LF as the Windows text
// stream wrote it) and leaves its outcome as the journal's last result.
//
// Arguments whose member name marks a secret (it contains "pass", "pwd", "token" or "secret",
// or ends in "key", in any case) are journalled as "***", so no password, token or key reaches
// the file in the clear.

#include "CmdResult.h"

#include <cstdint>
#include <cstdio>
#include <memory>

class zqFixedPool_C;
class zqHashTable_C;
class zqStrPool_C;
class zqSysInfo_C;

// A handler takes the arguments (a JSON object) and returns the command's own result.
using CmdHandler_F = CmdResult* (*)(zqJsonValue_C* args);

struct CmdTableEntry_S
{
    const wchar_t* name;
    CmdHandler_F handler;
};

// A handler of an object's own table, called with the object that registered it.
using CmdMethod_F = CmdResult* (*)(void* owner, zqJsonValue_C* args);

struct CmdMethodEntry_S
{
    const wchar_t* name;
    CmdMethod_F method;
};

class zqCmdJournal_C
{
public:
    zqCmdJournal_C();
    ~zqCmdJournal_C();
    zqCmdJournal_C(const zqCmdJournal_C&) = delete;
    zqCmdJournal_C& operator=(const zqCmdJournal_C&) = delete;

    // Creates or empties each file that has a path (null or empty: none); a file that cannot be
    // opened stays closed and nothing is reported. Then creates the program information, of
    // which a program may hold only one.
    void open(const wchar_t* callLogPath, const wchar_t* dumpLogPath);

    // False for a null name or handler and for a name already registered (the first stays).
    bool registerCommand(const wchar_t* name, CmdHandler_F handler);
    // Every pair in table order; a refused pair does not stop the rest.
    void registerCommands(int count, const CmdTableEntry_S* table);
    // The same for an object's own table: its handlers are called with `owner`, which takes its
    // commands back with forgetCommands before it goes.
    void registerCommands(int count, const CmdMethodEntry_S* table, void* owner);
    // The names of the table that `owner` registered go; a name another registered stays.
    void forgetCommands(int count, const CmdMethodEntry_S* table, const void* owner);
    // Calls the handler registered under the name; false when there is none.
    bool dispatch(const wchar_t* name, zqJsonValue_C* args);

    // Nothing when the call journal is not open.
    void logCall(const wchar_t* name, const zqJsonValue_C& args);
    // Keeps the code and a deep copy of the value.
    void setResult(int32_t code, const zqJsonValue_C& value);
    const CmdResult& result() const { return m_result; }
    // The text and a line end to the dump file, else to the call journal, else nowhere.
    void dumpLine(const wchar_t* text);

    // Dispatches every line of a journal file in order, up to the first line readEntry refuses.
    void replay(const wchar_t* path);
    // One journal line from a UTF-16LE stream into a buffer shared by the calling thread: the
    // command name and the argument text (which still ends with ");"). False for a line without
    // "(", with nothing after it, or longer than 8191 characters.
    static bool readEntry(std::FILE* file, const wchar_t** name, const wchar_t** args);

    bool isCallLogOpen() const { return m_pCallLog != nullptr; }
    // Null until open.
    const zqSysInfo_C* sysInfo() const { return m_pSysInfo.get(); }

    static constexpr int kLineBufferSize = 8192;

private:
    struct Entry_S
    {
        const wchar_t* name; // pooled: equal names are one pointer
        CmdHandler_F handler;
        CmdMethod_F method; // with owner, when handler is null
        void* owner;
        Entry_S* next;
    };

    bool addEntry(const wchar_t* name, CmdHandler_F handler, CmdMethod_F method, void* owner);

    static uint32_t hashName(const void* name);
    static uint32_t hashEntry(const void* entry);
    static bool entryMatches(const void* entry, const void* name);
    static void* entryNext(const void* entry);
    static void setEntryNext(void* entry, void* next);

    void closeFiles();

    std::unique_ptr<zqSysInfo_C> m_pSysInfo;
    CmdResult m_result;
    std::FILE* m_pCallLog = nullptr;
    std::FILE* m_pDumpLog = nullptr;
    std::unique_ptr<zqHashTable_C> m_pHandlers;
    std::unique_ptr<zqStrPool_C> m_pNames;
    std::unique_ptr<zqFixedPool_C> m_pEntries;
};
