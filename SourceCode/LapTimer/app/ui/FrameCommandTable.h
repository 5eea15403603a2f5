#pragma once
// The main frame's commands in one table: program id, the string of its menu text, the popup it
// sits in, its handler (and its name) and its enable rule. The menu bar, the accelerators and the event bindings
// are all made from it.

#include <cstddef>

class CMainFrame;

using FrameHandler = void (CMainFrame::*)();
using FrameEnableRule = bool (CMainFrame::*)() const;

struct FrameCommand_S
{
    int id;
    int textId;             // string-table number of the menu text; 0 for a command in no menu
    int popup;              // index into framePopupTitleIds(); -1 for no menu
    FrameHandler handler;   // null: not the frame's (the application handles it)
    FrameEnableRule enable; // null: always enabled
    const wchar_t* handlerName;
};

const FrameCommand_S* frameCommandTable(size_t& count);
const FrameCommand_S* findFrameCommand(int id);
// The string-table numbers of the popups' titles, in menu order.
const int* framePopupTitleIds(size_t& count);

// wx menu items take ids below 0x7fff only; a program id above that is carried by the item as
// the id below (the frame turns its event back into the program id before dispatching).
int frameMenuItemId(int programId);
int frameProgramId(int menuItemId);

// Window accelerators (the program's hot keys included).
struct FrameAccel_S
{
    int flags; // wxACCEL_*
    int key;
    int id;
};
const FrameAccel_S* frameAccelerators(size_t& count);
