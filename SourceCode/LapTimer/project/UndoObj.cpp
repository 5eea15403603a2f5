/*
 * Keeps the two program-wide stacks behind undo and redo and moves entries between them. A new
 * edit enters through pushUndo; undoLastAction and redoLastAction share step, which pops the
 * newest entry, runs it and pushes it on the other stack if it succeeded. A flag set by a
 * successful undo makes the next push start afresh. The way point ids that entries rely on live in
 * a separate map, which is emptied along with the last entry.
 */
#include "UndoObj.h"

#include "CmdRegistry.h"
#include "WayPointUndoData.h"

#include <algorithm>
#include <vector>

namespace
{
using History = std::vector<std::unique_ptr<UndoObj_V>>;

struct Histories_S
{
    History undo;
    History redo;
    bool undone = false;
};

Histories_S& histories()
{
    static Histories_S s_histories;
    return s_histories;
}

// Ids are looked up only through entries; with none left they can all go.
void forgetIdsWhenEmpty()
{
    if (histories().undo.empty() && histories().redo.empty())
        hxlClearUndoIds(nullptr);
}

void discardOf(History& history, const hxlDb_C* db)
{
    std::erase_if(history, [db](const std::unique_ptr<UndoObj_V>& entry) { return entry->refersTo(db); });
}

void setReturn(CmdResult& result)
{
    result.value.setObject();
    result.value.addMember(L"return", jsonNew(L"true"));
    result.code = 1;
}

// Moves the newest entry of `from` onto `to` after running it; an entry whose record is gone is
// destroyed instead.
void step(CmdResult& result, const wchar_t* name, History& from, History& to, bool isUndo)
{
    result.code = 0;
    result.value.clear();
    if (from.empty())
        return;
    std::unique_ptr<UndoObj_V> entry = std::move(from.back());
    from.pop_back();
    // Fetched before the entry runs, because the entry is moved away or destroyed below and
    // endWait must reach the same host that got beginWait.
    const std::shared_ptr<UndoHost_V> host = entry->host();
    host->beginWait();
    zqJsonValue_C args;
    args.setObject();
    getCmdRegistry()->logCall(name, args);
    if (isUndo ? entry->undo() : entry->redo())
    {
        to.push_back(std::move(entry));
        if (isUndo)
            histories().undone = true;
        setReturn(result);
    }
    else
    {
        entry.reset();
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

void pushUndo(std::unique_ptr<UndoObj_V> entry)
{
    if (!entry)
        return;
    Histories_S& h = histories();
    // With edits A, B and C and one undo, A and B are on the undo stack and C on the redo stack;
    // pushing D then drops all three. A redo leaves the flag set.
    if (h.undone)
        h.undo.clear();
    h.redo.clear();
    h.undo.push_back(std::move(entry));
    h.undone = false;
}

// The result is static: the returned pointer stays valid, but the next undo overwrites what it
// points to.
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
    histories().undo.clear();
    histories().redo.clear();
    histories().undone = false;
    forgetIdsWhenEmpty();
}

void clearRedoStack()
{
    histories().redo.clear();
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

int undoHistorySize()
{
    return static_cast<int>(histories().undo.size());
}

int redoHistorySize()
{
    return static_cast<int>(histories().redo.size());
}
