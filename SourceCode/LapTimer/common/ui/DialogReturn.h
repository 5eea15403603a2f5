#pragma once
// Return presses a dialog's default button also where the toolkit keeps the key for itself: in a
// drop-down list (which it would open), a list box (which it would activate a row of) and a grid
// that is not editing a cell (whose cursor it would move down). A dialog whose first control is
// such a list could otherwise not be ended by Return at all. Nothing happens while the default
// button is disabled or hidden.

class wxDialog;
class wxKeyEvent;

void returnPressesDefault(wxDialog& dialog);

// Return or the keypad's Enter, without a modifier.
bool isPlainReturn(const wxKeyEvent& event);
