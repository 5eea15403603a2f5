#pragma once
// Set when the main frame goes; worker loops, questions to the GUI thread and web-dependent
// commands stop on it. Here, below every layer, because windows of several layers wait on it.

#include <atomic>

extern std::atomic<bool> g_bAppClosing;
