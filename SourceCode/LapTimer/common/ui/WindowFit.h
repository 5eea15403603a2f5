#pragma once
// A top-level window at least as large as its sizer needs for what it shows now: texts set or
// controls shown after the window was sized (another language, a logger's extra rows) would
// otherwise be squeezed below their size, which the toolkit draws cut or over their neighbours.
// Columns of a list that share its width the same way: a heading in a longer language must not
// push the last columns off the list's right edge.

#include <vector>

class wxString;
class wxWindow;

// `text` with line ends put in so that no line is wider than `width` pixels in the window's font:
// a line breaks after its last space that fits, and a run with no space in it (Japanese or
// Chinese, a long path) between two characters. Every character stays; the toolkit's own wrap
// breaks only at spaces and leaves such a run as one line past the window's edge.
wxString wrapToWidth(const wxWindow& window, const wxString& text, int width);

// Lays the window's sizer out again, makes its need the window's minimum and grows the window
// where it is smaller; a window without a sizer is left alone.
void growToFitSizer(wxWindow& top);

struct ColumnFit_S
{
    int wanted = 0; // the width the user or the layout gave the column
    int least = 0;  // below this its heading or its values are cut
};

// Widths for columns that share `room` pixels: each its wanted width when they all fit; else the
// widest are narrowed first, down to one common width, none below its least. When even the least
// widths do not fit, each column has its least (the list then scrolls sideways).
std::vector<int> fitColumnWidths(const std::vector<ColumnFit_S>& columns, int room);
