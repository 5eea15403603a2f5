/*
 * Maps command names to handlers, writes calls and dump lines to UTF-16LE logs, and replays such a
 * log. Names pass through a string pool first and the table compares pointers, not characters, so
 * a name has to be interned before a lookup. logCall writes lines of the form that readEntry takes
 * apart, and replay hands each parsed line to dispatch. dispatch itself logs nothing, so recording
 * a call is up to the caller.
 */
#include "zqCmdJournal.h"

#include "zqFixedPool.h"
#include "zqHashTable.h"
#include "zqJsonReader.h"
#include "zqStrPool.h"
#include "zqSysInfo.h"

#include "Platform/Utf.h"

#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <string>

namespace
{
constexpr uint32_t kHandlerBuckets = 512;
constexpr size_t kNamePoolFirstBlock = 4096;
constexpr int kEntriesPerBlock = 64;

std::FILE* openForWriting(const wchar_t* path)
{
    if (!path || !*path)
        return nullptr;
    // Opening empties an existing file. Binary mode leaves the line ends to writeText.
    std::FILE* file = std::fopen(plat::wideToUtf8(path).c_str(), "w+b");
    if (file)
    {
        std::fwrite("\xFF\xFE", 1, 2, file);
        std::fflush(file);
    }
    return file;
}

// As the Windows text stream wrote it: every line feed becomes CR LF, then UTF-16LE.
void writeText(std::FILE* file, const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size() + 8);
    for (wchar_t ch : text)
    {
        if (ch == L'\n')
            out += L'\r';
        out += ch;
    }
    const std::string bytes = plat::wideToUtf16le(out);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    // On disk at once: a journal is read after a crash.
    std::fflush(file);
}

bool isSecretName(const std::wstring& name)
{
    std::wstring lower;
    lower.reserve(name.size());
    for (wchar_t ch : name)
        lower += static_cast<wchar_t>(std::towlower(static_cast<wint_t>(ch)));
    // These marks count anywhere in the name, but "key" only at its end: "apiKey" is masked and
    // "keyboard" is not.
    for (const wchar_t* mark : {L"pass", L"pwd", L"token", L"secret"})
        if (lower.find(mark) != std::wstring::npos)
            return true;
    return lower.size() >= 3 && lower.compare(lower.size() - 3, 3, L"key") == 0;
}

// True when the tree holds a member whose name marks a secret.
bool holdsSecret(const zqJsonValue_C& value)
{
    if (const zqJsonObject* members = value.getObject())
    {
        for (const auto& [key, member] : *members)
            if (isSecretName(key) || holdsSecret(*member))
                return true;
    }
    else if (const zqJsonArray* elements = value.getArray())
    {
        for (const zqJsonValue_C* element : *elements)
            if (holdsSecret(*element))
                return true;
    }
    return false;
}

void maskSecrets(zqJsonValue_C& value)
{
    if (zqJsonObject* members = value.getObject())
    {
        for (auto& [key, member] : *members)
        {
            if (isSecretName(key))
                member->setString(L"***");
            else
                maskSecrets(*member);
        }
    }
    else if (zqJsonArray* elements = value.getArray())
    {
        for (zqJsonValue_C* element : *elements)
            maskSecrets(*element);
    }
}

// One character of a UTF-16LE stream (a surrogate pair gives one character); WEOF at the end.
wint_t readWideChar(std::FILE* file)
{
    auto readUnit = [file]() -> long {
        const int lo = std::fgetc(file);
        if (lo == EOF)
            return -1;
        const int hi = std::fgetc(file);
        if (hi == EOF)
            return -1;
        // The low byte comes first: 0x3D then 0xD8 gives 0xD83D. A single byte left at the end
        // counts as the end of the file.
        return lo | (hi << 8);
    };
    const long unit = readUnit();
    if (unit < 0)
        return WEOF;
    if (unit >= 0xD800 && unit <= 0xDBFF)
    {
        const long low = readUnit();
        // For example, 0xD83D followed by 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (low >= 0xDC00 && low <= 0xDFFF)
            return static_cast<wint_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        // A high surrogate without its partner gives one replacement character for both units
        // read.
        return low < 0 ? WEOF : 0xFFFD;
    }
    return static_cast<wint_t>(unit);
}
} // namespace

zqCmdJournal_C::zqCmdJournal_C()
    : m_pHandlers(std::make_unique<zqHashTable_C>(hashEntry, hashName, entryMatches, entryNext, setEntryNext,
                                                  kHandlerBuckets)),
      m_pNames(std::make_unique<zqStrPool_C>(kNamePoolFirstBlock)),
      m_pEntries(std::make_unique<zqFixedPool_C>(sizeof(Entry_S), kEntriesPerBlock))
{}

zqCmdJournal_C::~zqCmdJournal_C()
{
    closeFiles();
    // The table goes before the names and entries it points into.
    m_pSysInfo.reset();
    m_pHandlers.reset();
    m_pNames.reset();
    m_pEntries.reset();
}

void zqCmdJournal_C::closeFiles()
{
    // The pointers are cleared below because open and the destructor both come through here, and a
    // stream must not be closed twice.
    if (m_pCallLog)
        std::fclose(m_pCallLog);
    if (m_pDumpLog)
        std::fclose(m_pDumpLog);
    m_pCallLog = nullptr;
    m_pDumpLog = nullptr;
}

void zqCmdJournal_C::open(const wchar_t* callLogPath, const wchar_t* dumpLogPath)
{
    closeFiles();
    m_pCallLog = openForWriting(callLogPath);
    m_pDumpLog = openForWriting(dumpLogPath);
    // A second program-information record would end the program: one per journal, even if
    // the journal is opened again.
    if (!m_pSysInfo)
        m_pSysInfo = std::make_unique<zqSysInfo_C>();
}

uint32_t zqCmdJournal_C::hashName(const void* name)
{
    // Names are interned, so the pointer itself is the key.
    const auto value = reinterpret_cast<uintptr_t>(name);
    // Folds the upper half of a 64-bit address into the hash, so that bits a plain cast would lose
    // still count.
    return static_cast<uint32_t>((value >> 2) ^ (value >> 32));
}

uint32_t zqCmdJournal_C::hashEntry(const void* entry)
{
    return hashName(static_cast<const Entry_S*>(entry)->name);
}

bool zqCmdJournal_C::entryMatches(const void* entry, const void* name)
{
    // Comparing pointers is enough because both names come from the same pool, which gives equal
    // texts one address.
    return static_cast<const Entry_S*>(entry)->name == name;
}

void* zqCmdJournal_C::entryNext(const void* entry)
{
    return static_cast<const Entry_S*>(entry)->next;
}

void zqCmdJournal_C::setEntryNext(void* entry, void* next)
{
    static_cast<Entry_S*>(entry)->next = static_cast<Entry_S*>(next);
}

bool zqCmdJournal_C::addEntry(const wchar_t* name, CmdHandler_F handler, CmdMethod_F method, void* owner)
{
    // A null handler would be called by a later dispatch.
    if (!name || (!handler && !method))
        return false;
    const wchar_t* pooled = m_pNames->intern(name);
    // The first registration of a name wins; a later one is refused and leaves the entry as it is.
    if (m_pHandlers->find(pooled))
        return false;
    auto* entry = static_cast<Entry_S*>(m_pEntries->alloc());
    if (!entry)
        return false;
    // The pool hands out raw memory, so each field is set here before the table sees the entry.
    entry->name = pooled;
    entry->handler = handler;
    entry->method = method;
    entry->owner = owner;
    entry->next = nullptr;
    m_pHandlers->insert(entry);
    return true;
}

bool zqCmdJournal_C::registerCommand(const wchar_t* name, CmdHandler_F handler)
{
    return handler && addEntry(name, handler, nullptr, nullptr);
}

void zqCmdJournal_C::registerCommands(int count, const CmdTableEntry_S* table)
{
    if (!table)
        return;
    for (int i = 0; i < count; ++i)
        registerCommand(table[i].name, table[i].handler);
}

// The owner is stored as a bare pointer and passed to the method at dispatch, so it must stay
// alive until forgetCommands has removed its entries.
void zqCmdJournal_C::registerCommands(int count, const CmdMethodEntry_S* table, void* owner)
{
    if (!table)
        return;
    for (int i = 0; i < count; ++i)
        if (table[i].method)
            addEntry(table[i].name, nullptr, table[i].method, owner);
}

void zqCmdJournal_C::forgetCommands(int count, const CmdMethodEntry_S* table, const void* owner)
{
    if (!table)
        return;
    for (int i = 0; i < count; ++i)
    {
        if (!table[i].name)
            continue;
        auto* entry = static_cast<Entry_S*>(m_pHandlers->find(m_pNames->intern(table[i].name)));
        // Plain handlers and entries of another owner stay. If two owners register the same table,
        // the first holds the names, and the second must not remove them when it leaves.
        if (!entry || entry->handler || entry->owner != owner)
            continue;
        // Out of the table first: its chains run through the entry's own next field, which is gone
        // once the entry is freed.
        m_pHandlers->remove(entry);
        m_pEntries->free(entry);
    }
}

// True means that a handler was found and called; it says nothing about how the command went.
bool zqCmdJournal_C::dispatch(const wchar_t* name, zqJsonValue_C* args)
{
    if (!name)
        return false;
    const auto* entry = static_cast<const Entry_S*>(m_pHandlers->find(m_pNames->intern(name)));
    if (!entry)
        return false;
    // addEntry refuses entries with neither function, so without a handler the method is set.
    if (entry->handler)
        entry->handler(args);
    else
        entry->method(entry->owner, args);
    return true;
}

void zqCmdJournal_C::logCall(const wchar_t* name, const zqJsonValue_C& args)
{
    if (!m_pCallLog)
        return;
    std::wstring text;
    // Masking works on a copy, because the caller's arguments must keep their real values; calls
    // without secrets are spared the copy. Replaying a masked line passes "***" to the handler.
    if (holdsSecret(args))
    {
        zqJsonValue_C masked;
        masked.assign(args);
        maskSecrets(masked);
        text = masked.toString(true);
    }
    else
    {
        text = args.toString(true);
    }
    // writeText puts another CR before the line feed, so the line ends in CR CR LF; readEntry
    // accepts a run of CRs there.
    writeText(m_pCallLog, std::wstring(name ? name : L"") + L"(" + text + L");\r\n");
}

void zqCmdJournal_C::setResult(int32_t code, const zqJsonValue_C& value)
{
    m_result.code = code;
    // assign leaves the old value in place for a value of kind none; the result must not
    // pair this code with the previous command's value.
    if (value.getType() == jsonNone)
        m_result.value.release();
    else
        m_result.value.assign(value);
}

void zqCmdJournal_C::dumpLine(const wchar_t* text)
{
    // Without a dump log the line goes to the call log, and with neither open it is dropped.
    std::FILE* file = m_pDumpLog ? m_pDumpLog : m_pCallLog;
    if (file)
        writeText(file, std::wstring(text ? text : L"") + L"\n");
}

bool zqCmdJournal_C::readEntry(std::FILE* file, const wchar_t** name, const wchar_t** args)
{
    // The returned name and args point into this buffer, so they hold only until the next
    // readEntry on the same thread.
    thread_local wchar_t buffer[kLineBufferSize];
    int count = 0;
    int argsStart = -1;
    bool afterCr = false;
    for (;;)
    {
        const wint_t ch = readWideChar(file);
        if (ch == WEOF)
            break;
        if (ch == L'\r')
        {
            afterCr = true;
            continue;
        }
        if (ch == L'\n')
        {
            // Only a line feed right after a CR ends the entry; a lone one is dropped, as are the
            // CRs themselves.
            if (afterCr)
                break;
            continue;
        }
        wchar_t stored = static_cast<wchar_t>(ch);
        // Only the first '(' splits the line: Foo({"a":1}); gives the name "Foo" and args from
        // index 4 on, with the closing ");" still attached.
        if (ch == L'(' && argsStart < 0)
        {
            stored = 0; // ends the name
            argsStart = count + 1;
        }
        // Counting goes on past the end of the buffer, so an overlong line is read to its end and
        // then refused by the length check below.
        if (count < kLineBufferSize)
            buffer[count] = stored;
        ++count;
        afterCr = false;
    }
    // A line without '(', with nothing after it, or too long for the buffer gives false just as
    // the end of the file does, and replay stops there. A last line without a line end is still
    // accepted.
    if (argsStart < 0 || count == argsStart || count > kLineBufferSize - 1)
        return false;
    buffer[count] = 0;
    *name = buffer;
    *args = buffer + argsStart;
    return true;
}

void zqCmdJournal_C::replay(const wchar_t* path)
{
    if (!path)
        return;
    std::FILE* file = std::fopen(plat::wideToUtf8(path).c_str(), "rb");
    if (!file)
        return;
    // The byte-order mark is skipped; a file without one is read as UTF-16LE all the same.
    unsigned char mark[2] = {0, 0};
    if (std::fread(mark, 1, 2, file) != 2 || mark[0] != 0xFF || mark[1] != 0xFE)
        std::rewind(file);
    const wchar_t* name = nullptr;
    const wchar_t* args = nullptr;
    while (readEntry(file, &name, &args))
    {
        zqJsonReader_C reader;
        std::unique_ptr<zqJsonValue_C> value(reader.parseText(args, std::wcslen(args)));
        // Commands without a handler are passed over. The parsed value is destroyed at the end of
        // this round, so a handler must not keep the pointer.
        dispatch(name, value.get());
    }
    std::fclose(file);
}
