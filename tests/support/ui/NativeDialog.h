#pragma once
// What a native (GTK) dialog shows, read from its GTK widgets the way a user reads the screen,
// and its answer given as its buttons give it: the toolkit's own dialogs (message boxes, file and
// folder choosers) draw their texts themselves, out of the toolkit's reach. Through the GTK
// library the toolkit has loaded (no GTK headers in the tests).

#include <string>
#include <vector>

class wxWindow;

namespace testenv
{
// GTK's answers of a dialog's buttons.
enum NativeResponse_E
{
    kNativeAccept = -3,
    kNativeOk = -5,
    kNativeCancel = -6,
    kNativeYes = -8,
    kNativeNo = -9,
};

// Every text under the window's widget: labels, and buttons' own labels (with their mnemonic
// marks, "_Ja"), in widget order.
std::vector<std::string> nativeTexts(wxWindow& window);
// The label of the dialog's button that gives `response` (mnemonic marks kept); empty when it has
// none.
std::string nativeButtonLabel(wxWindow& dialog, NativeResponse_E response);
// The dialog answers as if its button for `response` was pressed.
void nativeRespond(wxWindow& dialog, NativeResponse_E response);
// The X window id of a shown window (decimal, as xdotool takes it); empty when it has none.
std::string nativeWindowId(wxWindow& window);
// The folder a native file or folder chooser shows now; empty when it shows none (its list of
// recent files).
std::string nativeChooserFolder(wxWindow& chooser);
} // namespace testenv
