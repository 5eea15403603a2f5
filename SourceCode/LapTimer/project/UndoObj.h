#pragma once
// The undo and redo histories of object edits, program-wide, used on the GUI thread only. Each
// history is a stack of entries, newest last, and owns them. After an undo the next new edit
// starts a fresh history.
//
// Entries keep the ids of the records they restore, never pointers: a record deleted by other
// means then cannot be reached through a stale pointer, and an entry whose record is gone is
// dropped when undo or redo reaches it.

#include "CmdResult.h"
#include "UndoHost.h"

#include <memory>

class hxlDb_C;

class UndoObj_V
{
public:
    virtual ~UndoObj_V() = default;
    // False when the entry's record is gone: nothing was done and the entry is dropped.
    virtual bool undo() = 0;
    virtual bool redo() = 0;
    // Whether the entry names records of the database.
    virtual bool refersTo(const hxlDb_C* db) const = 0;

    // The host of the map the edit was made on while that map lives, else noUndoHost().
    std::shared_ptr<UndoHost_V> host() const;

    // Not owned: the map's window ends its host's life, and the entry then asks no map.
    std::weak_ptr<UndoHost_V> m_host;
};

// After an undo the whole undo history goes first; the redo history always goes.
void pushUndo(std::unique_ptr<UndoObj_V> entry);
// The bodies of the commands "undo" and "redo", with the wait cursor of the entry's map: journalled, code 1 and "true" when an entry was
// undone or redone, code 0 when the history was empty or its entry's record was gone. Neither
// becomes the journal's last result.
CmdResult* undoLastAction();
CmdResult* redoLastAction();
void clearUndoHistory();
void clearRedoStack();
// Entries of a database that is closing, and its ids, are dropped.
void hxlDiscardUndoOf(const hxlDb_C* db);
int undoHistorySize();
int redoHistorySize();
