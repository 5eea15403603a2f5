#pragma once
// The command object of the track edits: split a track at a way point, merge tracks, move a
// point of interest or a way point, and undo and redo. The commands run only when they are
// dispatched by name through the command journal.

#include "CmdProgress.h"
#include "UndoHost.h"
#include "cmdObj.h"

#include "Platform/mfc/CString.h"

#include <functional>
#include <memory>
#include <vector>

class CSportTrack;
class hxlDoc_C;
class hxlObject_C;
class hxlWayPoint_C;
class zqGeoPoint_C;

class trackCmdObj_C : public cmdObj_V
{
public:
    static trackCmdObj_C* getInstance();
    void registerCommands() override;

    CmdResult* splitTrack(hxlWayPoint_C* wayPoint);
    CmdResult* mergeTrack(const CString* name, const std::vector<CSportTrack*>& tracks);
    // The new pixel is the position's on the map the move is made on; by name, on none.
    CmdResult* moveObject(hxlObject_C* object, const zqGeoPoint_C& position, hxlDoc_C* doc,
                          const std::shared_ptr<UndoHost_V>& map = noUndoHost());

private:
    trackCmdObj_C() = default;
    static CmdResult* onSplitTrack(zqJsonValue_C* args);
    static CmdResult* onMergeTrack(zqJsonValue_C* args);
    static CmdResult* onMoveObject(zqJsonValue_C* args);
    static CmdResult* onUndo(zqJsonValue_C* args);
    static CmdResult* onRedo(zqJsonValue_C* args);
    static bool s_bRegistered;
};

// Registers the tool, track and profile command tables with the command journal (start-up).
void RegisterCmdTable();
