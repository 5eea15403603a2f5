#pragma once
// The command object of the track edits: split a track at a way point, merge tracks, move a
// point of interest or a way point, and undo and redo. The commands run only when they are
// dispatched by name through the command journal, to the object that registered them, which
// works with the services it is made with (the application's: program.project).

#include "ProjectServices.h"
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
    explicit trackCmdObj_C(ProjectServices_S services);
    trackCmdObj_C(const trackCmdObj_C&) = delete;
    trackCmdObj_C& operator=(const trackCmdObj_C&) = delete;

    // The table, dispatched to this object; a name another object registered stays that one's.
    void registerCommands() override;

    CmdResult* splitTrack(hxlWayPoint_C* wayPoint);
    CmdResult* mergeTrack(const CString* name, const std::vector<CSportTrack*>& tracks);
    // The new pixel is the position's on the map the move is made on; by name, on none.
    CmdResult* moveObject(hxlObject_C* object, const zqGeoPoint_C& position, hxlDoc_C* doc,
                          const std::shared_ptr<UndoHost_V>& map = noUndoHost());

private:
    ProjectServices_S m_services;
    // Its commands go from the journal with it.
    cmdOwnTable_C m_table;
};

// Registers the tool and profile command tables and the track commands' own with the command
// journal (start-up).
void RegisterCmdTable(trackCmdObj_C& trackCommands);
