#pragma once
// The file and folder choices of the frame's export and photo commands: the toolkit's dialogs,
// modal over the frame that runs the command.

struct FrameServices_S;

// Fills the frame set's track export, HTML export, photo folder and KMZ package choices.
void installFrameFileDialogs(FrameServices_S& services);
