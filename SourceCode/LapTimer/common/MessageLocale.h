#pragma once
// The process's message locale follows the display language, so the toolkit's own dialogs
// (question buttons, file and folder choosers), which translate through gettext with the process
// locale, speak the language the user chose. Only LC_MESSAGES changes: numbers, dates and
// character handling stay as the program formats them.

#include "Platform/WinTypes.h"

// Sets LC_MESSAGES to the language's UTF-8 locale and, where the user's environment names a
// LANGUAGE list (which gettext prefers to the locale), that list to the language alone. English,
// and a language without a catalogue, get the messages the process started with back. False, with
// the start's messages kept and a line in the debug log, when the system has no such locale: the
// toolkit's dialogs then stay English, and nothing else changes.
// GUI thread, as the display language is set.
bool useMessageLocale(WORD language);
