#pragma once
// A top-level window at least as large as its sizer needs for what it shows now: texts set or
// controls shown after the window was sized (another language, a logger's extra rows) would
// otherwise be squeezed below their size, which the toolkit draws cut or over their neighbours.

class wxWindow;

// Lays the window's sizer out again, makes its need the window's minimum and grows the window
// where it is smaller; a window without a sizer is left alone.
void growToFitSizer(wxWindow& top);
