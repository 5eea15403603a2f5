#pragma once
// The main frame's commands in one table: program id, English menu text, the popup it sits in,
// its handler and its enable rule. The menu bar, the accelerators and the event bindings are
// all made from it. A command whose work lands later has a named stub as its handler (see
// LAPMIRA_FRAME_STUB_COMMANDS in MainFrame.h); its owner replaces the stub by the real member
// function and, where the command has one, fills in the enable rule.

#include <cstddef>

class CMainFrame;

using FrameHandler = void (CMainFrame::*)();
using FrameEnableRule = bool (CMainFrame::*)() const;

struct FrameCommand_S
{
    int id;
    const wchar_t* text;    // menu text; null for a command in no menu
    int popup;              // index into framePopupTitles(); -1 for no menu
    FrameHandler handler;   // null: not the frame's (the application handles it)
    FrameEnableRule enable; // null: always enabled
    const wchar_t* handlerName;
};

const FrameCommand_S* frameCommandTable(size_t& count);
const FrameCommand_S* findFrameCommand(int id);
const wchar_t* const* framePopupTitles(size_t& count);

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
