#include "UndoObj.h"

#include "CmdRegistry.h"
#include "WayPointUndoData.h"

namespace
{
struct Histories_S
{
    UndoObj_V* undo = nullptr;
    UndoObj_V* redo = nullptr;
    bool undone = false;
};

Histories_S& histories()
{
    static Histories_S s_histories;
    return s_histories;
}

void discard(UndoObj_V*& head)
{
    while (head)
    {
        UndoObj_V* next = head->m_pNext;
        delete head;
        head = next;
    }
}

// Ids are looked up only through entries; with none left they can all go.
void forgetIdsWhenEmpty()
{
    if (!histories().undo && !histories().redo)
        hxlClearUndoIds(nullptr);
}

void discardOf(UndoObj_V*& head, const hxlDb_C* db)
{
    for (UndoObj_V** link = &head; *link;)
    {
        UndoObj_V* entry = *link;
        if (entry->refersTo(db))
        {
            *link = entry->m_pNext;
            delete entry;
        }
        else
        {
            link = &entry->m_pNext;
        }
    }
}

void setReturn(CmdResult& result)
{
    result.value.setObject();
    result.value.addMember(L"return", jsonNew(L"true"));
    result.code = 1;
}

// Moves the newest entry of `from` onto `to` after running it; an entry whose record is gone is
// destroyed instead.
void step(CmdResult& result, const wchar_t* name, UndoObj_V*& from, UndoObj_V*& to, bool isUndo)
{
    result.code = 0;
    result.value.clear();
    if (!from)
        return;
    UndoObj_V* entry = from;
    const std::shared_ptr<UndoHost_V> host = entry->host();
    host->beginWait();
    zqJsonValue_C args;
    args.setObject();
    getCmdRegistry()->logCall(name, args);
    from = entry->m_pNext;
    if (isUndo ? entry->undo() : entry->redo())
    {
        entry->m_pNext = to;
        to = entry;
        if (isUndo)
            histories().undone = true;
        setReturn(result);
    }
    else
    {
        delete entry;
        forgetIdsWhenEmpty();
    }
    host->endWait();
}
} // namespace

std::shared_ptr<UndoHost_V> UndoObj_V::host() const
{
    std::shared_ptr<UndoHost_V> live = m_host.lock();
    return live ? live : noUndoHost();
}

void pushUndo(UndoObj_V* entry)
{
    if (!entry)
        return;
    Histories_S& h = histories();
    if (h.undone)
        discard(h.undo);
    discard(h.redo);
    entry->m_pNext = h.undo;
    h.undo = entry;
    h.undone = false;
}

CmdResult* undoLastAction()
{
    static CmdResult s_result;
    step(s_result, L"undo", histories().undo, histories().redo, true);
    return &s_result;
}

CmdResult* redoLastAction()
{
    static CmdResult s_result;
    step(s_result, L"redo", histories().redo, histories().undo, false);
    return &s_result;
}

void clearUndoHistory()
{
    discard(histories().undo);
    discard(histories().redo);
    histories().undone = false;
    forgetIdsWhenEmpty();
}

void clearRedoStack()
{
    discard(histories().redo);
    forgetIdsWhenEmpty();
}

void hxlDiscardUndoOf(const hxlDb_C* db)
{
    if (!db)
        return;
    discardOf(histories().undo, db);
    discardOf(histories().redo, db);
    hxlClearUndoIds(db);
}

namespace
{
int countOf(const UndoObj_V* head)
{
    int n = 0;
    for (; head; head = head->m_pNext)
        ++n;
    return n;
}
} // namespace

int undoHistorySize()
{
    return countOf(histories().undo);
}

int redoHistorySize()
{
    return countOf(histories().redo);
}
